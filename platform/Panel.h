#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

// A panel: a rectangle with an outer and an inner bevel, an optional
// single-line border, a background and a caption it paints itself. Clicks
// are reported by the clicked signal; the hint shows as a tool tip. The
// accessible name always equals the caption.
class TPanel : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit TPanel(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);

    void SetBevelOuter(Bevel bevel);  ///< default Raised, one pixel wide
    void SetBevelInner(Bevel bevel);  ///< default None
    void SetSingleBorder(bool on);    ///< a black one-pixel line outside the bevels
    void SetColor(const QColor& background);
    void SetFontColor(const QColor& color);
    QColor FontColor() const;
    void SetCaptionAlignment(Qt::Alignment alignment); ///< default centred
    void SetHint(const QString& hint);

    // Width of bevels and border together: the margin inside which children
    // such as entry fields are placed to fill the panel.
    int FrameWidth() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    Bevel bevelOuter_ = Bevel::Raised;
    Bevel bevelInner_ = Bevel::None;
    bool singleBorder_ = false;
    QColor color_;
    QColor fontColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};
