#include "viewer/core/Resources.h"

namespace tractview::core {

std::string LoadResString(int number) {
    switch (number) {
        case res::PrintTitle:
        case res::Copyright:
        case res::AppTitle:
            return "Ferrow Aurelith";
        case res::PrintLogo:
            return "images\\ferrow_print_logo.bmp";
        case res::TreeRoot:
            return " Aurelith";
        case res::UserManual:
            return "documentation\\userman.html";
        case res::Faq:
            return "documentation\\faq\\faq.html";
        default:
            return {};
    }
}

}  // namespace tractview::core
