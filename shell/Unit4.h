#pragma once

#include "platform/AppContext.h"
#include "platform/Form.h"
#include "platform/MinimiseOnClose.h"

// An empty child window of the frame, "Form4". It has no controls and no
// handlers of its own; closing it only minimises it, so it lives as long as
// the program.
class TForm4 : public TForm {
    Q_OBJECT
public:
    TForm4(QWidget* parent, AppContext& context);

    // Size of the child window: 870 x 640 as designed at 143 pixels per
    // inch, scaled to a screen of logicalDpi, rounded half to even.
    static QSize DesignedSize(double logicalDpi);

private:
    MinimiseOnClose minimiseOnClose_;
};

extern TForm4* Form4;
