#pragma once

#include "framework/IDataTreeAccessor.h"
#include "framework/LoggableObject.h"

#include <QDomDocument>
#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

namespace harlo {

class DataTreeItem;
class PathDataTreeItem;

// The data tree over the project document itself: every read goes to the DOM and every write
// changes it. Items handed out stay valid until the next DataHasBeenReset.
class TreeDataAccessorLegacyDom : public IDataTreeAccessor, public LoggableObject {
    Q_OBJECT

public:
    TreeDataAccessorLegacyDom(QDomDocument document, std::shared_ptr<Logger> logger,
                              QObject* parent = nullptr);
    ~TreeDataAccessorLegacyDom() override;

    IDataTreeItem* RootItem() const override;
    int ColumnCount() override;
    int DefaultColumn() const override;
    bool IsConsistent() const;

    QDomNode FindParamNode(int guiIndex, const QString& component) const;
    QDomNode FindParamNodeByName(const QString& name, const QString& path) const;
    std::vector<QDomNode> FindParamNodesByIndex(int guiIndex) const;
    IDataTreeItem* FindItem(int guiIndex, const QString& component) const;
    QString ParamDisplayName(int guiIndex, const QString& component) const;
    QString ParamName(int guiIndex, const QString& component) const;
    QStringList ParamValueList(int guiIndex, const QString& component) const;

    // Column -1 stands for DefaultColumn; a column of 0 or less after that throws
    // std::invalid_argument and writes nothing.
    bool SetParamValue(const QString& value, int guiIndex, const QString& component, int column);
    void SetParamColumnAttribute(const QString& attribute, const QString& value, int guiIndex,
                                 const QString& component, int column);

    // Column rules on a single param or model_selection node; use selects the attribute `use`
    // instead of `value`.
    static void setNodeValue(QDomNode node, const QString& value, int column, bool use);
    static void setAttributeOnColumnValue(QDomNode node, const QString& attribute,
                                          const QString& value, int column);
    static QString ReadNodeColumnValue(const QDomNode& node, int column, bool use);
    static QString ReadNodeOwnColumnValue(const QDomNode& node, int column, bool use);
    static QString NodeUserProfile(const QDomNode& node);
    static QStringList NodeValueList(const QDomNode& node);

signals:
    void DataHasBeenReset();
    void DataHasBeenChanged(harlo::IDataTreeItem* item, int column);

public slots:
    void onDataReset(QDomDocument document);
    void onDefaultColChange(int col);

private:
    using Candidates = std::vector<DataTreeItem*>;

    void Rebuild();
    DataTreeItem* SelectItemByPath(const Candidates* candidates, const QString& component) const;
    DataTreeItem* FindByIndex(int guiIndex, const QString& component) const;
    void ReportNotFound(const char* what) const;
    int ResolveColumn(int column) const;

    QDomDocument document_;
    std::unique_ptr<PathDataTreeItem> root_;
    // Candidates per key in document order; look-ups walk them from the back.
    QHash<QString, Candidates> nameMap_;
    QHash<int, Candidates> indexMap_;
    int defaultColumn_ = 1;
    int columnCount_ = 0;
};

}  // namespace harlo
