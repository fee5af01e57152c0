/*
 * Edits which output ports at the start of an arrow are joined to which input ports at its end.
 * Each end has a stacked page: a component shows an "all" and a "selected" list, while the Source
 * or Sink shows a single list. Buttons only move entries between these lists; the link's XML
 * element changes when the edit is applied. Ports held by other links of the same component stay
 * visible but greyed, and moving them is refused with a warning.
 */
#pragma once

#include "channel_builder/canvas/CanvasDialogs.h"

#include <QDialog>
#include <QDomElement>
#include <QPointer>
#include <QStringList>

#include <functional>

class ChannelConnection;
class QLabel;
class QListWidget;
class QStackedLayout;
class QFrame;
class QPushButton;

// The "Connection Properties" editor of one arrow's port mapping.
class ConnectionDlg : public QDialog {
    Q_OBJECT

public:
    // Shows a warning over the dialog; tests replace it so no real message box opens.
    using Warner = std::function<void(QWidget*, const QString& title, const QString& text)>;
    // The warner is static and so shared by every dialog. Whoever installs one that captures local
    // state must replace it before that state dies.
    static void setWarner(Warner warner);

    ConnectionDlg(ChannelConnection* connection, QWidget* parent = nullptr);

    // Calling both caption setters and then loadPortMapping() refills a dialog that is already
    // open, dropping edits not yet applied.
    void setComponentBCaption();
    void setComponentACaption();
    void fillAllOutPorts();
    void fillAllInPorts();
    void loadPortMapping();

    QStringList getAllInPorts() const;
    QStringList getAllOutPorts() const;
    void sortPortList(QListWidget* list);

    QListWidget* allInList() const { return allIn_; }
    QListWidget* selectedInList() const { return selIn_; }
    QListWidget* allOutList() const { return allOut_; }
    QListWidget* selectedOutList() const { return selOut_; }
    QListWidget* sourceList() const { return sourceList_; }
    QListWidget* sinkList() const { return sinkList_; }
    QLabel* captionA() const { return captionA_; }
    QLabel* captionB() const { return captionB_; }
    // Page 0 is the terminal page (Source on the left, Sink on the right) and page 1 holds the
    // component's port lists.
    int leftPage() const;
    int rightPage() const;
    // The arrow and reorder buttons by their place: pane 0 out, 1 in; index top to bottom.
    QPushButton* arrowButton(int pane, int index) const;
    // Index 0 moves the selected rows to the top and index 3 moves them to the bottom.
    QPushButton* reorderButton(int pane, int index) const;

private slots:
    void onRightArrowClicked();
    void onLeftArrowClicked();
    void onFullRightArrowClicked();
    void onFullLeftArrowClicked();
    void onMoveOneLevelUp();
    void onMoveOneLevelDown();
    void onMoveToTop();
    void onMoveToBottom();

public slots:
    // Writes both selected lists as "[out;in]", for example "[2 3;4 5 6]", and brings the
    // used-port attributes up to date. The arrow turns dark green for that mapping, although the
    // counts differ, and red for "[2 3;]", where one side is empty.
    void onApply();
    void onApplyAndClose();

public:
    QStringList getSelectedInPorts() const;
    QStringList getSelectedOutPorts() const;
    void onAddBtnClicked();
    void updateCompUsedPorts();
    QStringList getCurrentInputPorts(const QDomElement& linkElem) const;
    QStringList getCurrentOutputPorts(const QDomElement& linkElem) const;

private:
    // The lists an arrow button moves between, and which end of the arrow it serves.
    struct ArrowLists {
        QListWidget* all = nullptr;
        QListWidget* selected = nullptr;
        bool left = false;
        bool right = false;
    };
    bool SenderLists(ArrowLists* lists) const;
    void WarnPortsInUse(const QStringList& refused, const QString& advice);
    QListWidget* SenderFriend() const;
    QStringList OtherUse(bool left, bool right) const;
    bool InBuilderScene() const;
    QDomElement StartElement() const;
    QDomElement EndElement() const;
    bool StartIsSource() const;
    bool EndIsSink() const;
    static void Refill(QListWidget* list, const QStringList& texts, const QStringList& used);

    QListWidget* allIn_;
    QListWidget* selIn_;
    QListWidget* allOut_;
    QListWidget* selOut_;
    QListWidget* sourceList_;
    QListWidget* sinkList_;
    QFrame* outReorder_;
    QFrame* outArrows_;
    QFrame* inReorder_;
    QFrame* inArrows_;
    // A plain pointer that is not cleared when the connection is deleted, so the dialog must not
    // outlive its connection.
    ChannelConnection* connection_;
    QLabel* captionA_;
    QLabel* captionB_;
    QStackedLayout* leftStack_;
    QStackedLayout* rightStack_;
};

namespace cb_connections {
// Gives the canvas its connection dialog.
void RegisterConnectionDialog(cb_canvas::CanvasDialogMakers* makers);
}  // namespace cb_connections
