/*
 * Answers the service's questions with modal Qt dialogs parented to the active window. Small
 * helpers translate icons, buttons, stored line breaks and start paths into Qt terms, and the
 * clicked button or entered text back into the service's types. Message boxes are built by
 * makeMessageBox and decoded by answerFor, both following the button order of offeredAnswers. File
 * filters pass through toQtFileFilter and filterExtension, and the print dialog's result through
 * printTargetOf.
 */
#include "platform/ui/QtUiService.h"

#include "platform/ui/FileFilter.h"
#include "platform/ui/PrinterSetup.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <vector>

namespace tractview::ui {

namespace {

QString fromStored(const std::string& text) {
    QString converted = QString::fromStdString(text);
    // "\r\n" has to be replaced before a lone '\r', or each stored line break would become two.
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    converted.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return converted;
}

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton qtButton(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            break;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QWidget* dialogParent() {
    // May be null when no window of the application is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

QString startPath(const FileDialogRequest& request) {
    if (request.folder.empty()) {
        return QString::fromStdString(request.fileName);
    }
    if (request.fileName.empty()) {
        return QString::fromStdString(request.folder);
    }
    // Folder or name alone is used as it is; both empty give an empty string.
    return QString::fromStdString(request.folder + "/" + request.fileName);
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(qtIcon(request.icon));
    box->setWindowTitle(QString::fromStdString(request.title));
    // Plain text, so markup-like characters in stored texts are shown as they are.
    box->setTextFormat(Qt::PlainText);
    box->setText(fromStored(request.text));
    const std::vector<Answer> offered = offeredAnswers(request.buttons);
    for (Answer answer : offered) {
        box->addButton(qtButton(answer));
    }
    // DefaultButton counts from 0: Third on OkCancel is index 2, past the two buttons, so Ok
    // becomes the default.
    const auto index = static_cast<size_t>(request.defaultButton);
    box->setDefaultButton(qtButton(offered[index < offered.size() ? index : 0]));
    // Closing the box, or Escape, gives the refusal, as the recording service does.
    box->setEscapeButton(box->button(qtButton(refusalFor(request.buttons))));
    return box;
}

Answer answerFor(QMessageBox::StandardButton button, Buttons buttons) {
    // A standard button the box did not add, NoButton included, matches no offered answer and
    // falls through to the refusal.
    for (Answer answer : offeredAnswers(buttons)) {
        if (qtButton(answer) == button) {
            return answer;
        }
    }
    return refusalFor(buttons);
}

Answer QtUiService::messageBox(const MessageBoxRequest& request) {
    std::unique_ptr<QMessageBox> box = makeMessageBox(request, dialogParent());
    box->exec();
    // When no offered button was clicked, the standard button is not one of the offered ones and
    // answerFor gives the refusal.
    return answerFor(box->standardButton(box->clickedButton()), request.buttons);
}

std::optional<std::string> QtUiService::inputBox(const InputBoxRequest& request) {
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setLabelText(fromStored(request.prompt));
    dialog.setTextValue(QString::fromStdString(request.defaultText));
    // Accepting an empty field gives an empty string; only cancelling gives nothing.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue().toStdString();
}

std::optional<std::string> QtUiService::fileDialog(const FileDialogRequest& request) {
    const QString title = QString::fromStdString(request.title);
    const QString filter = QString::fromStdString(toQtFileFilter(request.filter));
    if (request.mode == FileDialogMode::Open) {
        const QString path =
            QFileDialog::getOpenFileName(dialogParent(), title, startPath(request), filter);
        // getOpenFileName gives an empty string on cancel, which becomes nothing.
        return path.isEmpty() ? std::nullopt : std::optional(path.toStdString());
    }
    // A name typed without an extension gets the chosen filter's, as the dialog adds it
    // before it asks about replacing a file.
    QFileDialog dialog(dialogParent(), title, startPath(request), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's parsed entries, one per stored pair and in the same order, so the position of the
    // chosen entry is the index filterExtension expects; an entry not found gives -1 and so no
    // suffix.
    const QStringList filters = dialog.nameFilters();
    // Captures dialog and filters by reference; both live until the function returns, after exec.
    auto followFilter = [&](const QString& chosen) {
        const std::string extension = filterExtension(request.filter, int(filters.indexOf(chosen)));
        dialog.setDefaultSuffix(QString::fromStdString(extension));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    // The signal covers later changes of filter; this call sets the suffix for the filter selected
    // at the start.
    followFilter(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

std::optional<PrintTarget> QtUiService::printDialog(const PrintDialogRequest& request) {
    // The dialog writes the user's choice into this printer, which is read back only after
    // acceptance.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, dialogParent());
    if (!request.title.empty()) {
        dialog.setWindowTitle(QString::fromStdString(request.title));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return printTargetOf(printer);
}

}  // namespace tractview::ui
