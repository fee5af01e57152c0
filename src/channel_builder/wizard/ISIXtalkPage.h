#pragma once

#include <QString>
#include <QWizardPage>

#include <functional>

class ChannelBuilderScene;
class QPushButton;
class QTableWidget;

// Page 2 of the synthesis set-up wizard: the node assignment read-only and the crosstalk rows.
class ISIXtalkPage : public QWizardPage {
    Q_OBJECT

public:
    // Page 1's node table and TX port vector, handed over by the wizard.
    struct NodeSource {
        std::function<const QTableWidget*()> nodeTable;
        std::function<QString()> txPortVector;
    };

    ISIXtalkPage(ChannelBuilderScene* scene, QWidget* parent = nullptr);
    void setNodeSource(NodeSource source) { source_ = std::move(source); }

    // Parameters of the channel's component by GUI index (default column); the project's
    // Configuration unless replaced.
    struct Params {
        std::function<QString(int)> get;
        std::function<void(int, const QString&)> set;
    };
    void setParams(Params params) { params_ = std::move(params); }

    void initializePage() override;
    int nextId() const override { return 4; }

    QTableWidget* crosstalkTable() const { return xtalk_; }
    QTableWidget* nodeTableCopy() const { return nodes_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }

private slots:
    void addXTalk();
    void removeXTalk();
    void updateISIXTalkTable();

private:
    QString componentName() const;

    ChannelBuilderScene* scene_;
    QTableWidget* xtalk_;
    QPushButton* add_;
    QPushButton* remove_;
    QTableWidget* nodes_;
    NodeSource source_;
    Params params_;
};
