/*
 * Drives the Qt implementation with a real offscreen QApplication. It checks how requests become
 * message boxes, how a typed save name gains the filter's extension, how clicked buttons map back
 * to answers, and that a print target survives a trip through QPrinter.
 */
#include "platform/ui/QtUiService.h"

#include "platform/ui/PrinterSetup.h"
#include "platform/ui/tests/GuiApplication.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace tractview::ui {
namespace {

using QtUiServiceTest = test::GuiTest;

TEST_F(QtUiServiceTest, MessageBoxShowsTheRequest) {
    struct Case {
        MessageBoxRequest request;
        QMessageBox::Icon icon;
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
    };
    // DefaultButton counts offered buttons in order: Second on YesNo is No, and Third on
    // YesNoCancel is Cancel. The escape button is Cancel where offered, No on YesNo, and Ok when
    // Ok is alone.
    const Case cases[] = {
        {{"Error while printing\r\nno paper", "Ferrow Aurelith", Icon::Exclamation, Buttons::Ok},
         QMessageBox::Warning,
         {QMessageBox::Ok},
         QMessageBox::Ok,
         QMessageBox::Ok},
        {{"Please insert the CD to continue", "", Icon::None, Buttons::OkCancel},
         QMessageBox::NoIcon,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok,
         QMessageBox::Cancel},
        {{"Really Quit?", "t", Icon::Question, Buttons::YesNo, DefaultButton::Second},
         QMessageBox::Question,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::No,
         QMessageBox::No},
        {{"x", "t", Icon::Critical, Buttons::YesNoCancel, DefaultButton::Third},
         QMessageBox::Critical,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Cancel,
         QMessageBox::Cancel},
        {{"y", "t", Icon::Information, Buttons::OkCancel, DefaultButton::Third},
         QMessageBox::Information,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Ok,
         QMessageBox::Cancel},  // no third button: the first is the default
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMessageBox> box = makeMessageBox(c.request, nullptr);
        SCOPED_TRACE(c.request.text);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle().toStdString(), c.request.title);
        QList<QMessageBox::StandardButton> shown;
        for (QAbstractButton* button : box->buttons()) {
            shown.push_back(box->standardButton(button));
        }
        // Both lists are sorted, so only which buttons appear is checked, not their order.
        std::sort(shown.begin(), shown.end());
        QList<QMessageBox::StandardButton> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
        // Compares button pointers, because escapeButton returns the widget rather than a standard
        // button code.
        EXPECT_EQ(box->escapeButton(), box->button(c.escapeButton));
    }
    // Both CR LF and a lone CR become LF.
    const auto box = makeMessageBox({"Error while printing\r\nno paper\rend", "t"}, nullptr);
    EXPECT_EQ(box->text(), "Error while printing\nno paper\nend");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);  // stored texts are never markup
}

TEST_F(QtUiServiceTest, SaveDialogAddsTheFiltersExtensionToATypedName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // fileDialog blocks in the dialog's own event loop, so this zero-delay timer runs once the
    // dialog is the active modal widget; it types a bare name and accepts.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile("results");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtUiService service;
    // No filter is chosen here, so the first pair applies and ".csv" is added; the last field is
    // the starting folder.
    const auto saved = service.fileDialog({FileDialogMode::Save, "Save Table Results",
                                           "Comma-separated text|*.csv|All files|*.*", "",
                                           folder.path().toStdString()});
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, folder.filePath("results.csv").toStdString());
}

TEST_F(QtUiServiceTest, ClickedButtonsGiveOfferedAnswers) {
    // Each clicked button offered by the box maps to the answer of the same name.
    EXPECT_EQ(answerFor(QMessageBox::Yes, Buttons::YesNo), Answer::Yes);
    EXPECT_EQ(answerFor(QMessageBox::No, Buttons::YesNoCancel), Answer::No);
    EXPECT_EQ(answerFor(QMessageBox::Cancel, Buttons::OkCancel), Answer::Cancel);
    EXPECT_EQ(answerFor(QMessageBox::Ok, Buttons::Ok), Answer::Ok);
    // nothing clicked, or a button the box does not offer: the refusal
    EXPECT_EQ(answerFor(QMessageBox::NoButton, Buttons::YesNo), Answer::No);
    // Ok is not offered by a Yes/No/Cancel box, so the box's refusal, Cancel, is returned.
    EXPECT_EQ(answerFor(QMessageBox::Ok, Buttons::YesNoCancel), Answer::Cancel);
}

TEST_F(QtUiServiceTest, PrintTargetsRoundTripThroughAPrinter) {
    // setUpPrinter writes the target into the printer and printTargetOf reads it back; the two
    // must be equal.
    QPrinter printer;
    const PrintTarget pdf = PrintTarget::pdfFile("/tmp/tractview-map.pdf");
    setUpPrinter(printer, pdf);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printTargetOf(printer), pdf);
}

}  // namespace
}  // namespace tractview::ui
