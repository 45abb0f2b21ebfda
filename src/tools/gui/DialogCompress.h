#pragma once
// Compress: rebuilds a catalogue file that is open nowhere into a fresh copy and
// puts the copy in its place, dropping the space of deleted entries.

#include "tools/gui/ToolDialog.h"

namespace quorbis {

class TDialogCompress : public ToolDialog {
    Q_OBJECT
public:
    explicit TDialogCompress(QWidget *parent = nullptr);

    // Shows the dialog modally over parent until the user closes it.
    static void Execute(QWidget *parent);

protected:
    bool CanStart(const QString &fileName) override;
    void Launch(const QString &fileName) override;
};

} // namespace quorbis
