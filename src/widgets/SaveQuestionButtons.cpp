/*
 * Replaces the texts of a message box's save, discard and cancel buttons with translated ones.
 */
#include "widgets/SaveQuestionButtons.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace harlo {

void LabelSaveQuestionButtons(QMessageBox& box) {
    const struct {
        QMessageBox::StandardButton which;
        const char* text;
    } labels[] = {{QMessageBox::Save, QT_TRANSLATE_NOOP("SaveQuestion", "&Save")},
                  {QMessageBox::Discard, QT_TRANSLATE_NOOP("SaveQuestion", "&Discard")},
                  {QMessageBox::Cancel, QT_TRANSLATE_NOOP("SaveQuestion", "&Cancel")}};
    // The table holds untranslated texts marked for the translation tools, and the lookup happens
    // at each call. button() gives null for a button the box lacks, which is skipped.
    for (const auto& label : labels)
        if (QAbstractButton* button = box.button(label.which))
            button->setText(QCoreApplication::translate("SaveQuestion", label.text));
}

}  // namespace harlo
