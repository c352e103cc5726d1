// The questions the program asks its user: message boxes, input boxes, file
// and print dialogs. Code asks through the current service, so tests can
// install a recording service that answers from a script.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tractview::ui {

enum class Icon { None, Information, Question, Exclamation, Critical };

// Offered buttons, left to right as named.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

enum class Answer { Ok, Cancel, Yes, No };

// The button that Enter presses, counted from the left; one past the last
// offered button means the first.
enum class DefaultButton { First, Second, Third };

struct MessageBoxRequest {
    std::string text;  // lines broken by "\r\n" as stored texts are
    std::string title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    DefaultButton defaultButton = DefaultButton::First;
    bool operator==(const MessageBoxRequest&) const = default;
};

struct InputBoxRequest {
    std::string prompt;
    std::string title;
    std::string defaultText;
    bool operator==(const InputBoxRequest&) const = default;
};

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    std::string title;
    // Pairs of description and patterns joined by '|', patterns by ';':
    // "Drawings (*.dxf;*.dgn)|*.dxf;*.dgn|All files|*.*". Empty offers all files.
    std::string filter;
    std::string fileName;  // proposed name, may be empty
    std::string folder;    // folder to start in (a file-system path), may be empty
    bool operator==(const FileDialogRequest&) const = default;
};

struct PrintDialogRequest {
    std::string title;  // empty keeps the dialog's own title
    bool operator==(const PrintDialogRequest&) const = default;
};

// Where the user chose to print: a printer by name, or a PDF file.
struct PrintTarget {
    enum class Kind { Printer, PdfFile };
    Kind kind = Kind::Printer;
    std::string name;  // printer name or PDF file path

    static PrintTarget printer(std::string printerName) {
        return {Kind::Printer, std::move(printerName)};
    }
    static PrintTarget pdfFile(std::string path) { return {Kind::PdfFile, std::move(path)}; }
    bool operator==(const PrintTarget&) const = default;
};

class UiService {
  public:
    virtual ~UiService() = default;

    virtual Answer messageBox(const MessageBoxRequest& request) = 0;
    // The text entered, or nothing when the user cancelled.
    virtual std::optional<std::string> inputBox(const InputBoxRequest& request) = 0;
    // The chosen file's path, or nothing when the user cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    // The chosen target, or nothing when the user cancelled.
    virtual std::optional<PrintTarget> printDialog(const PrintDialogRequest& request) = 0;
};

// Thrown when a question is asked while no service is installed.
class NoUiService : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The process-wide service. There is no default: the program installs the Qt
// service at start and tests their recording one, so a forgotten installation
// shows up as NoUiService instead of a dialog that nobody answers.
UiService& uiService();

// Installs service (nullptr uninstalls) and returns the one it replaces.
UiService* setUiService(UiService* service);

// Installs a service for the life of the object, then puts back the previous.
class ScopedUiService {
  public:
    explicit ScopedUiService(UiService& service) : previous_(setUiService(&service)) {}
    ~ScopedUiService() { setUiService(previous_); }
    ScopedUiService(const ScopedUiService&) = delete;
    ScopedUiService& operator=(const ScopedUiService&) = delete;

  private:
    UiService* previous_;
};

// Shorthands that ask the current service.
Answer messageBox(std::string text, std::string title, Icon icon = Icon::None,
                  Buttons buttons = Buttons::Ok,
                  DefaultButton defaultButton = DefaultButton::First);
std::optional<std::string> inputBox(std::string prompt, std::string title,
                                    std::string defaultText = {});
std::optional<std::string> openFileName(std::string title, std::string filter,
                                        std::string fileName = {}, std::string folder = {});
std::optional<std::string> saveFileName(std::string title, std::string filter,
                                        std::string fileName = {}, std::string folder = {});
std::optional<PrintTarget> choosePrintTarget(std::string title = {});

// The answer that closing the box without a choice gives: Cancel when offered,
// else No when offered, else Ok.
Answer refusalFor(Buttons buttons);

// The answers of the offered buttons, left to right.
std::vector<Answer> offeredAnswers(Buttons buttons);

// Whether answer is one of the offered buttons.
bool offers(Buttons buttons, Answer answer);

}  // namespace tractview::ui
