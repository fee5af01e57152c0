#pragma once

#include <QGraphicsView>

class ChannelBuilderScene;

// The view of the channel builder; it makes and owns its scene.
class ChannelBuilderView : public QGraphicsView {
    Q_OBJECT

public:
    explicit ChannelBuilderView(QWidget* parent = nullptr);
    ~ChannelBuilderView() override;

    ChannelBuilderScene* builderScene() const { return scene_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ChannelBuilderScene* scene_;
};
