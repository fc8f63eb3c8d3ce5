#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class DSColumnCategory;

// The swatch beside the hue ring: white, and with a category three equal
// bands inside a margin of 8 points, its dark colour on top, its colour in
// the middle and its light colour below, made afresh from the category's
// current hue at each paint.
//
// Main thread only.
class DSHueSwatchView : public QWidget
{
    Q_OBJECT

public:
    explicit DSHueSwatchView(QWidget *parent = nullptr);

    // Where the swatch reads the category to paint (none: white only).
    void setCategorySource(std::function<std::shared_ptr<DSColumnCategory>()> source)
    {
        m_source = std::move(source);
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<std::shared_ptr<DSColumnCategory>()> m_source;
};
