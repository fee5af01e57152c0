#pragma once

#include "framework/LoggableObject.h"

#include <QObject>
#include <QStringList>
#include <functional>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ibis {
struct AmiNode;
}

namespace harlo {

// The modal questions of the AMI parser; tests install one that answers from a script.
class AmiParserPrompts {
public:
    virtual ~AmiParserPrompts() = default;
    // "Content Errors": true for Ignore, false for Abort.
    virtual bool IgnoreContentErrors(QWidget* parent, const QString& text) = 0;
    // "Corner value changed": true for Yes.
    virtual bool ChangeAllCorners(const QString& text) = 0;
};
// Null puts the message boxes back.
void SetAmiParserPrompts(AmiParserPrompts* prompts);

// Reads an IBIS-AMI parameter file through the parser kit into the AMI tab's tree.
class IbisAmiParser : public QObject, public LoggableObject {
    Q_OBJECT
public:
    using ListWidgetFactory = std::function<QWidget*(const QStringList&)>;

    explicit IbisAmiParser(QObject* parent = nullptr,
                           std::shared_ptr<Logger> logger = std::shared_ptr<Logger>());

    static const QStringList& CornerChoices();

    // 0 tree built, 1 file does not parse (or empty path), 2 user refused content errors.
    int parseAmiFile(const QString& path, QTreeWidget* tree, const ListWidgetFactory& factory);
    void addAmiBranch(const ibis::AmiNode& branch, QTreeWidgetItem* parent, QTreeWidget* tree,
                      const ListWidgetFactory& factory);
    void SetupAmiFormatCornerWidget(QTreeWidget* tree, QComboBox* box);

    static void forEachValueWidget(QTreeWidget* tree, const std::function<void(QWidget*)>& f);
    static void setCornerComboIndex(int index, QWidget* widget);

public slots:
    void onAmiCornerCboxChange(QTreeWidget* amiTreeWidget, int new_corner_cbox_index);

private:
    void addParameter(const ibis::AmiNode& node, QTreeWidgetItem* parent, QTreeWidget* tree,
                      const ListWidgetFactory& factory);
};

}  // namespace harlo
