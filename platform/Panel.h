#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

// A panel: a rectangle with an outer and an inner bevel, an optional
// single-line border, a background and a caption it paints itself. Clicks
// are reported by the clicked signal; the hint shows as a tool tip. The
// accessible name always equals the caption.
//
// From the outside in: the single-line border (black), the outer bevel, the
// inner bevel, each one pixel wide; a raised bevel is light at the top and
// left and dark at the bottom and right, a lowered one the other way round.
// The caption is drawn on one line inside the bevels, clipped, with no
// further margin (a caption that wants one starts with a blank).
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
    Bevel BevelOuter() const;
    Bevel BevelInner() const;
    bool SingleBorder() const;

    // Background; an invalid colour (the default) stands for the system
    // colour of button faces.
    void SetColor(const QColor& background);
    QColor Color() const;             ///< the colour painted, face resolved
    void SetFontColor(const QColor& color);
    QColor FontColor() const;
    void SetCaptionAlignment(Qt::Alignment alignment); ///< default centred
    Qt::Alignment CaptionAlignment() const;
    void SetHint(const QString& hint);
    QString Hint() const;

    // Width of bevels and border together: the margin inside which children
    // such as entry fields are placed to fill the panel.
    int FrameWidth() const;
    // The panel's rectangle inside bevels and border, in its own coordinates.
    QRect ClientRect() const;

    // The classic 3D colours of bevels and border.
    static QColor HighlightColor(); ///< (255,255,255)
    static QColor ShadowColor();    ///< (128,128,128)
    static QColor BorderColor();    ///< (0,0,0)

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    QString hint_;
    Bevel bevelOuter_ = Bevel::Raised;
    Bevel bevelInner_ = Bevel::None;
    bool singleBorder_ = false;
    QColor color_;
    QColor fontColor_ = Qt::black;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    bool pressed_ = false;
};
