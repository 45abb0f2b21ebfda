// Test helper: attaches a catalogue in a process of its own.
//   catalogue_holder FILE hold          attach, print "ready", wait until stdin closes
//   catalogue_holder FILE create N      attach, create N entries under 0 (no explicit
//                                       commit), print "done", then wait to be killed

#include "catalogue/QORBDatabase.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

using namespace quorbis;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    TQORBDatabase database;
    if (!database.Open(file)) {
        std::puts("refused");
        return 1;
    }
    if (mode == "create" && argc > 3) {
        const int count = std::stoi(argv[3]);
        for (int i = 0; i < count; ++i)
            database.CreateEntry(0);
    }
    std::puts(mode == "hold" ? "ready" : "done");
    std::fflush(stdout);
    // Stays attached until the parent closes stdin or kills the process.
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
