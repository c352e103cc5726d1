// The main window's ways of learning more about the map: the identify and hot-link tools,
// the "Description" button and the Help menu.
#include <QAction>
#include <QTabWidget>

#include "controls/fieldpeek/FieldLister.h"
#include "viewer/core/HelpPages.h"
#include "viewer/core/Identify.h"
#include "viewer/core/Resources.h"
#include "viewer/core/Toolbar.h"
#include "viewer/core/frmIdentify.h"
#include "viewer/core/frmMain.h"

namespace tractview::core {

void frmMain::connectInfoTools() {
    // Kept hidden: the window only asks it for a table's field names.
    fieldLister_ = new fieldpeek::FieldLister(this);
    fieldLister_->hide();

    connect(this, &frmMain::toolMouseDown, this, [this](int tool, int, double x, double y) {
        if (tool == tool::Identify) {
            IdentifyToolClick(*this, x, y);
        } else if (tool == tool::HotLink) {
            HotLinkToolClick(*this, x, y);
        }
    });
    connect(this, &frmMain::actionRequested, this, [this](const QString& key) {
        if (key == "html") {
            ShowDescription(*this);
        }
    });
    connect(this, &frmMain::helpRequested, this, [this](const QString& item) {
        if (item == "about") {
            ShowAbout(*this);
        } else if (item == "faq") {
            ShowHelpPage(res::Faq);
        }
    });
}

frmIdentify& frmMain::identifyWindow() {
    if (!frmIdentify_) {
        frmIdentify_ = new frmIdentify(this);
    }
    return *frmIdentify_;
}

int frmMain::currentTab() const {
    return vsTab1_->currentIndex();
}

}  // namespace tractview::core
