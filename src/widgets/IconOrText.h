#pragma once

#include <QFile>
#include <QIcon>
#include <QPushButton>
#include <QString>

namespace harlo {

// Without the picture in the resources the button would show nothing at all, so it gets text.
inline void SetIconOrText(QPushButton* button, const QString& resource, const QString& text) {
    if (QFile::exists(resource))
        button->setIcon(QIcon(resource));
    else
        button->setText(text);
}

}  // namespace harlo
