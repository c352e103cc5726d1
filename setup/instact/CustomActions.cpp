#include <string>

#include "platform/installer/SessionHandles.h"
#include "platform/ui/UiService.h"
#include "setup/instact/instact.h"

namespace installer = tractview::installer;

namespace {

// Room for a property value with its terminator: the tests show a 260-character value fails to
// read.
constexpr size_t kPropertyBufferSize = 260;
constexpr const char* kMessageTitle = "Setup";

// The installation goes on whether or not the message could be shown.
void tell(const std::string& text) {
    try {
        tractview::ui::messageBox(text, kMessageTitle);
    } catch (...) {
    }
}

}  // namespace

// A null session or an unreadable property ends the action with a failure code. A feature the
// session will not set is only reported, and the action still answers success.
extern "C" unsigned int CopyFileLocalMSI(unsigned long install) {
    installer::InstallerSession* session = installer::sessionFromHandle(install);
    std::string feature;
    if (session == nullptr || session->getProperty("REGSTRINGVALQUERY", kPropertyBufferSize,
                                                   feature) != installer::kSuccess) {
        tell("You must set the property 'REGSTRINGVALQUERY' to the name of the feature.");
        return installer::kFunctionFailed;
    }
    if (session->setFeatureState(feature, installer::InstallState::Local) != installer::kSuccess) {
        tell("An Invalid feature name '" + feature + "' was set in property 'REGSTRINGVALQUERY'.");
    }
    return installer::kSuccess;
}

extern "C" unsigned int SetTargetPathMSI(unsigned long install) {
    installer::InstallerSession* session = installer::sessionFromHandle(install);
    if (session == nullptr) {
        return installer::kInvalidHandle;
    }
    std::string path;
    // The read's own error code is passed back unchanged, for example for a property that was
    // never set.
    installer::InstallerResult read = session->getProperty("INSTALLDIR", kPropertyBufferSize, path);
    if (read != installer::kSuccess) {
        return read;
    }
    return session->setTargetPath("INSTALLDIR", path);
}
