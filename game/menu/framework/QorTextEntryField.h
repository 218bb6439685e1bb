#pragma once
// What a menu prepares to let the player type a name: the label that shows the text, the
// validate and cancel callbacks, the allowed characters, the maximum length (32 unless
// set) and the initial text. An engine editable label is created from it.
#include "platform/gui/QMUFreeEditableLabel.h"

struct QorTextEntryField : QMUFreeEditableLabel::Desc {
    // Prepares the editable label from this field. 0, or 0x10000 without a label.
    int CreateEditableLabel(QMUFreeEditableLabel& label) const { return label.Create(*this); }
};
