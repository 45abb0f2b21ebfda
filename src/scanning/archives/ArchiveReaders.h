#pragma once
// One reader per archive format. Each reads the archive's headers from the mapped
// bytes, hands every member to the archiver and stops quietly at the first
// signature, size or type that does not fit; the members written before stay.

namespace quorbis {

class TArchiver;

void ReadZip(TArchiver &archive);
void ReadRar(TArchiver &archive);
void ReadAce(TArchiver &archive);
void ReadCab(TArchiver &archive);
void ReadTar(TArchiver &archive);
void ReadGzip(TArchiver &archive);
void ReadHa(TArchiver &archive);
void ReadArj(TArchiver &archive);
void ReadLzh(TArchiver &archive);
void ReadQuantum(TArchiver &archive);
// searchSignature: find "HLSQZ1" anywhere (inside a self-extracting program)
// instead of requiring it at offset 0.
void ReadSqz(TArchiver &archive, bool searchSignature = false);
void ReadZoo(TArchiver &archive);
// A program that carries a RAR, ZIP, ACE or SQZ archive in its first 65 537 bytes.
void ReadSelfExtracting(TArchiver &archive);

} // namespace quorbis
