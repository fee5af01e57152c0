#pragma once

#include <QString>

class QWidget;

namespace harlo {

// True when the run is to be cancelled: the user said No to an empty split value of the
// range "start:end".
bool confirmEmptySplitValues(QWidget* parent, const QString& splitRange);
// Offers to register the split variables the text refers to that the project lacks; returns
// the text unchanged.
QString askRegisterVariables(const QString& text, QWidget* parent);
// True when the message is to be shown again next time.
bool showDontShowAgainMessage(QWidget* parent, const QString& title, const QString& text);
// The "wait or abort" question of a long blocking run; true means abort.
bool askAbortProcessing();

}  // namespace harlo
