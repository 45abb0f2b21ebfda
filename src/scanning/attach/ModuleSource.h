#pragma once
// The excerpt of a tracker module (MOD, S3M, XM, IT, rendered by libopenmpt): its
// first 10 s (less when the song ends sooner), rendered at 8000 Hz with no stereo
// separation, as the old mono module playback did.

#include "scanning/SourceFile.h"
#include "scanning/attach/PreviewSource.h"

#include <libopenmpt/libopenmpt.h>
#include <memory>
#include <vector>

namespace quorbis {

class ModuleSource final : public PreviewSource {
public:
    explicit ModuleSource(const QString &fileName);
    // False when the file is not a regular file or libopenmpt cannot load it.
    bool IsOpen() const { return m_module != nullptr; }

    std::int64_t DurationMs() const override { return PreviewExcerptMs; }
    qsizetype Read(float *target, qsizetype count) override;

private:
    struct ModuleDeleter {
        void operator()(openmpt_module *module) const { openmpt_module_destroy(module); }
    };

    SourceFile m_source; // its map holds the file's bytes while the module lives
    std::unique_ptr<openmpt_module, ModuleDeleter> m_module;
    std::vector<float> m_stereo;
};

} // namespace quorbis
