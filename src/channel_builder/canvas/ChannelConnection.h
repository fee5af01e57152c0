#pragma once

#include <QColor>
#include <QDialog>
#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QPointer>
#include <QPolygonF>

class ChannelComponent;
class ChannelConnection;

// The marker at the start of an arrow; red until its link has a mapping.
class CControlPoint : public QGraphicsEllipseItem {
public:
    explicit CControlPoint(ChannelConnection* connection);
    ~CControlPoint() override;

    ChannelConnection* connection() const { return connection_; }
    void Detach() { connection_ = nullptr; }

private:
    ChannelConnection* connection_;
};

// The arrow of one Link element between two canvas items.
class ChannelConnection : public QGraphicsLineItem {
public:
    enum { Type = QGraphicsItem::UserType + 4 };

    ChannelConnection(ChannelComponent* start, ChannelComponent* end);
    ~ChannelConnection() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    ChannelComponent* startItem() const { return startItem_; }
    ChannelComponent* endItem() const { return endItem_; }
    QDomElement linkElement() const { return linkElement_; }
    void setLinkElement(const QDomElement& element) { linkElement_ = element; }
    CControlPoint* controlPoint() const { return controlPoint_; }
    QColor color() const { return colour_; }
    QPolygonF arrowHead() const { return arrowHead_; }
    QDialog* dialog() const { return dialog_; }

    void setColor(const QColor& colour);
    void showControlPoint();
    void removeControlPoint();
    void refreshFromEnds();
    void assignDefaultPortMapping();

    // The control point tells its connection when it goes first.
    void ForgetControlPoint() { controlPoint_ = nullptr; }

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Makes the connection dialog when missing and reloads it; false without a maker.
    bool PrepareDialog();

    ChannelComponent* startItem_;
    ChannelComponent* endItem_;
    CControlPoint* controlPoint_;
    QColor colour_;
    QPolygonF arrowHead_;
    QDomElement linkElement_;
    QPointer<QDialog> dialog_;
};

// "(row,column)" of the far end of a terminal link: side "source" names its to-cell, side
// "sink" its from-cell; any other side gives an empty text.
QString LinkEndCoordinateText(const QDomElement& link, const QString& side);
