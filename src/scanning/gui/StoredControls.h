#pragma once
// The scan wizard's options kept in its settings: one control each, with the name
// of its value. Each page lists its own.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <utility>
#include <vector>

namespace quorbis {

struct StoredControls {
    std::vector<std::pair<const char *, QLineEdit *>> texts;
    std::vector<std::pair<const char *, QCheckBox *>> checks;
    std::vector<std::pair<const char *, QSpinBox *>> spins;
    // Kept as the chosen item's data; an item without data leaves no value (the
    // program's own default then holds).
    std::vector<std::pair<const char *, QComboBox *>> choices;
};

} // namespace quorbis
