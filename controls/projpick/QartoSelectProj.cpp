/*
 * Drives the chooser: LoadView reads the project file once, files each Definition section in the
 * DbDefBag and adds a matching row to the DefinitionList, whose rows point at those bag entries.
 * Menu actions and the Ok button act on the row last pressed. Changes go to the file through
 * rewriteProjectFile, and when a rewrite of the whole list fails, the list is reloaded so screen
 * and file agree. Choosing a row whose database file exists stores its path and name and hides the
 * window; the createNew row opens the add window instead.
 */
#include "controls/projpick/QartoSelectProj.h"

#include "controls/projpick/MessageTitle.h"
#include "controls/projpick/ProjectFile.h"
#include "controls/projpick/frmAddDBDef.h"
#include "controls/projpick/frmProperties.h"
#include "platform/profile/IniFile.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/ui/UiService.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>

namespace tractview::projpick {

namespace {

// The most definitions a project file can count (a 16-bit count). Bounds the
// work a damaged NumDefs can cause.
constexpr int kMaxDefinitions = 32767;

// The integer a count reads as: leading blanks, an optional sign and the
// digits that follow; 0 when there are none or the number is negative.
int definitionCount(std::string_view text) {
    // Example: "  12abc" skips the blanks, reads 12 and stops at 'a'; "-3" gives 0; blank text
    // gives 0.
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos) {
        return 0;
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    long count = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Clamping at each digit keeps the value at most 327679 before the min, so a long digit
        // string cannot overflow; "99999" gives 32767.
        count = std::min<long>(count * 10 + (text[at] - '0'), kMaxDefinitions);
    }
    return negative ? 0 : static_cast<int>(count);
}

std::string definitionSection(size_t number) {
    return "Definition" + std::to_string(number);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // An error from either call reads as not existing, and a directory of that name does not
    // count.
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

// A relative database path names a file beside the project file, which is where
// the host opens it (the program folder); the current folder may be anywhere.
std::string databaseLocation(const std::string& projectFile, const std::string& dbPath) {
    // A leading slash or backslash, or a drive colon as the second character (as in "C:\data.db"),
    // marks the path absolute.
    const bool absolute = !dbPath.empty() && (dbPath[0] == '\\' || dbPath[0] == '/' ||
                                              (dbPath.size() >= 2 && dbPath[1] == ':'));
    const std::string folder = std::filesystem::path(projectFile).parent_path().string();
    // With project "/p/a" and "data.db" the result is built from "/p/data.db"; without a folder
    // part the path stays relative to the current folder.
    if (absolute || folder.empty()) {
        return sys::toFileSystemPath(dbPath);
    }
    return sys::toFileSystemPath(folder + "/" + dbPath);
}

}  // namespace

QartoSelectProj::QartoSelectProj(QWidget* parent, profile::FileOps& ops)
    : QWidget(parent),
      ops_(ops),
      list_(new DefinitionList(this)),
      cmdOk_(new QPushButton(QStringLiteral("Ok"), this)),
      cmdCancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      runDialog_([](QDialog& dialog) { dialog.exec(); }) {
    auto* menuBar = new QMenuBar(this);
    buildMenus(menuBar);

    auto* frame = new QGroupBox(QStringLiteral("Plexora Databases"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    connect(list_, &DefinitionList::rowClicked, this,
            [this](int row) { currentItem_ = list_->rowText(row); });
    connect(list_, &DefinitionList::rowDoubleClicked, this, [this](int row) { choose(row); });
    connect(list_, &DefinitionList::rightButtonReleased, this, [this](int row, QPoint at) {
        // The menu opens only over definition rows, never over createNew.
        if (list_->rowDefinition(row) != nullptr) {
            mnuDefinition_->popup(at);
        }
    });
    // Ok acts on the last pressed row, not on the keyboard selection; with none pressed, choose
    // reports that nothing was selected.
    connect(cmdOk_, &QPushButton::clicked, this, [this] { choose(list_->clickedRow()); });
    // Cancel hides the enclosing window and leaves DbPath and ProjectName as they were.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { window()->hide(); });
}

void QartoSelectProj::buildMenus(QMenuBar* bar) {
    mnuDefinition_ = bar->addMenu(QStringLiteral("&Definition"));
    mnuDefinition_->addAction(QStringLiteral("&New"), this, [this] { CreateNewDef(); });
    mnuDefinition_->addAction(QStringLiteral("&Properties"), this, [this] { showProperties(); });
    mnuDefinition_->addSeparator();
    mnuDefinition_->addAction(QStringLiteral("&Delete"), this, [this] { deleteDefinition(); });
    mnuDefinition_->addSeparator();

    mnuView_ = bar->addMenu(QStringLiteral("&View"));
    const std::pair<const char*, ViewStyle> styles[] = {
        {"&Large icons", ViewStyle::LargeIcons},
        {"&Small icons", ViewStyle::SmallIcons},
        {"&List", ViewStyle::List},
        {"&Details", ViewStyle::Details},
    };
    for (const auto& [text, style] : styles) {
        // The init-capture copies the style, since a structured binding cannot be captured by name
        // before C++20.
        mnuView_->addAction(QString::fromUtf8(text), this,
                            [this, style = style] { chooseViewStyle(style); });
    }
}

std::string QartoSelectProj::projectFilePath() const {
    return sys::toFileSystemPath(iniFile_);
}

profile::IniText QartoSelectProj::projectText() const {
    if (iniFile_.empty()) {
        // With no project file set, every read sees missing values.
        return profile::IniText();
    }
    try {
        return profile::IniText(readProjectFile(projectFilePath()).value_or(std::string()));
    } catch (const profile::ProfileError&) {
        return profile::IniText();  // read as a file without the values
    }
}

std::string QartoSelectProj::GetIniString(std::string_view section, std::string_view key) const {
    return bufferedValue(projectText(), section, key);
}

void QartoSelectProj::LoadView() {
    // Bag and rows are cleared together, so no row keeps a pointer into the emptied bag.
    list_->removeDefinitionRows();
    definitions_.clear();
    currentItem_.clear();
    // Read once: a damaged count must not cost a file read per definition.
    const profile::IniText text = projectText();
    const int count = definitionCount(bufferedValue(text, "Project", "NumDefs"));
    for (int number = 1; number <= count; ++number) {
        const std::string section = definitionSection(number);
        std::string name = bufferedValue(text, section, "Name");
        // A repeated name gets no key, so Add does not throw and both are listed; two "Main"
        // sections give one keyed "Main" and one unkeyed.
        std::string key = freeKeyFor(name);
        const DbDef& def =
            definitions_.Add(std::move(name), bufferedValue(text, section, "Description"),
                             bufferedValue(text, section, "DatabasePath"), std::move(key));
        list_->addDefinitionRow(def);
    }
    applyStoredView(bufferedValue(text, "Project", "View"));
}

void QartoSelectProj::applyStoredView(const std::string& view) {
    // Only empty text and the digits 0 to 3 are known; any other text keeps the style already
    // shown.
    if (view.empty() || view == "0") {
        list_->setViewStyle(ViewStyle::LargeIcons);
    } else if (view == "1") {
        list_->setViewStyle(ViewStyle::SmallIcons);
    } else if (view == "2") {
        list_->setViewStyle(ViewStyle::List);
    } else if (view == "3") {
        list_->setViewStyle(ViewStyle::Details);
    }
}

std::string QartoSelectProj::freeKeyFor(const std::string& name) const {
    // An empty name gives an empty key by either branch.
    return definitions_.containsKey(name) ? std::string() : name;
}

void QartoSelectProj::ReWriteQop() {
    // Read before the rewrite so the stored View is written back, cut like any buffered read.
    const std::string view = GetIniString("Project", "View");
    rewriteProjectFile(
        projectFilePath(),
        [&](profile::IniText& text) {
            // The lambda runs inside rewriteProjectFile, so its references to definitions_ and
            // view stay valid.
            text.setValue("Project", "NumDefs", std::to_string(definitions_.Count()));
            text.setValue("Project", "View", view);
            size_t number = 1;
            // Numbering follows bag order, which matches the list's rows after createNew.
            for (const DbDef& def : definitions_) {
                const std::string section = definitionSection(number++);
                text.setValue(section, "Name", def.dbName);
                text.setValue(section, "Description", def.dbDescription);
                text.setValue(section, "DatabasePath", def.DbPath);
            }
        },
        Backup::Keep, ops_);
}

void QartoSelectProj::CreateNewDef() {
    frmAddDBDef form(this);
    runDialog_(form);
    // When the form does not report Ok, nothing changes.
    if (!form.isOk()) {
        return;
    }
    const DefinitionFields& fields = *form.fields();
    try {
        // Thrown here so a duplicate name takes the same message path as a failed write or Add.
        if (definitions_.containsKey(fields.name())) {
            throw DuplicateKey("the name is taken");
        }
        // The file first: a definition that could not be stored is not listed.
        const int number = definitionCount(GetIniString("Project", "NumDefs")) + 1;
        rewriteProjectFile(
            projectFilePath(),
            [&](profile::IniText& text) {
                const std::string section = definitionSection(number);
                text.setValue("Project", "NumDefs", std::to_string(number));
                text.setValue(section, "Name", fields.name());
                text.setValue(section, "Description", fields.description());
                text.setValue(section, "DatabasePath", fields.path());
            },
            Backup::None, ops_);
        // Keyed by its name; an empty name files it under no key.
        const DbDef& def =
            definitions_.Add(fields.name(), fields.description(), fields.path(), fields.name());
        list_->addDefinitionRow(def);
    } catch (const std::exception&) {
        ui::messageBox("Unable to add new definition - Check for duplicate names", kMessageTitle,
                       ui::Icon::Critical);
    }
}

void QartoSelectProj::choose(std::optional<int> row) {
    if (!row) {
        ui::messageBox("No item was selected", kMessageTitle);
        return;
    }
    const DbDef* def = list_->rowDefinition(*row);
    // Only the createNew row carries a null definition.
    if (def == nullptr) {
        CreateNewDef();
        return;
    }
    // A definition with an empty name is ignored without a message.
    if (def->dbName.empty()) {
        return;
    }
    // Only a usable choice is kept, so the host finds nothing after a failed
    // one followed by "Cancel".
    if (!fileExists(databaseLocation(projectFilePath(), def->DbPath))) {
        ui::messageBox("The data file for " + def->dbName + " does not exist", kMessageTitle,
                       ui::Icon::Critical);
        return;
    }
    dbPath_ = def->DbPath;
    projectName_ = def->dbName;
    window()->hide();
}

void QartoSelectProj::showProperties() {
    const std::optional<int> row = list_->clickedRow();
    const DbDef* shown = row ? list_->rowDefinition(*row) : nullptr;
    if (shown == nullptr) {
        return;
    }
    // The row's pointer finds the bag entry, so it can be edited through a non-const reference.
    DbDef& def = definitions_.Item(*definitions_.indexOf(shown));

    frmProperties form(this);
    form.setWindowTitle(QString::fromStdString("Properties - " + def.dbName));
    form.fields()->setTexts(def.dbName, def.dbDescription, def.DbPath);
    // Reset after the boxes are filled, so the Dirty check below sees only changes made while the
    // window runs.
    form.setDirty(false);
    runDialog_(form);
    if (!form.Dirty()) {
        return;
    }
    const DefinitionFields& fields = *form.fields();
    // An unchanged name would match its own key, so the check runs only on renames.
    if (fields.name() != def.dbName && definitions_.containsKey(fields.name())) {
        ui::messageBox("Unable to add new definition - Check for duplicate names", kMessageTitle,
                       ui::Icon::Critical);
        return;
    }
    def.dbName = fields.name();
    def.dbDescription = fields.description();
    def.DbPath = fields.path();
    // On failure storeDefinitions reloads the list, which destroys def and the row; returning at
    // once keeps either from being used.
    if (!storeDefinitions()) {
        return;
    }

    // The edited definition moves to the end; the file follows at the next rewrite.
    const DbDef edited = def;
    list_->removeRow(*row);
    // Removing before freeKeyFor frees the old key, so the definition is keyed by its name unless
    // another definition holds it.
    definitions_.Remove(*definitions_.indexOf(&def));
    const DbDef& moved = definitions_.Add(edited.dbName, edited.dbDescription, edited.DbPath,
                                          freeKeyFor(edited.dbName));
    // The new last row becomes the pressed and selected row, so Properties or Delete act on it
    // next.
    list_->setClickedRow(list_->addDefinitionRow(moved));
    currentItem_ = moved.dbName;
}

void QartoSelectProj::deleteDefinition() {
    const std::optional<int> row = list_->clickedRow();
    const DbDef* def = row ? list_->rowDefinition(*row) : nullptr;
    if (def == nullptr) {
        return;
    }
    // The row goes first; def stays valid until the bag removes it, which indexOf needs.
    list_->removeRow(*row);
    definitions_.Remove(*definitions_.indexOf(def));
    currentItem_.clear();
    // On a failed write the list is reloaded from the file, so the deleted definition reappears.
    storeDefinitions();
}

bool QartoSelectProj::storeDefinitions() {
    try {
        // ReWriteQop keeps a .bak copy of the previous file.
        ReWriteQop();
        return true;
    } catch (const profile::ProfileError&) {
        reportWriteFailure();
        LoadView();
        return false;
    }
}

void QartoSelectProj::chooseViewStyle(ViewStyle style) {
    list_->setViewStyle(style);
    // The enum's numbers are the digits applyStoredView reads, so Details is stored as "3".
    const std::string digit = std::to_string(static_cast<int>(style));
    try {
        rewriteProjectFile(
            projectFilePath(),
            [&](profile::IniText& text) { text.setValue("Project", "View", digit); }, Backup::None,
            ops_);
    } catch (const profile::ProfileError&) {
        // The new style stays on screen although the file still holds the old one.
        reportWriteFailure();
    }
}

void QartoSelectProj::reportWriteFailure() const {
    // Names the file as the host set it, not the converted path.
    ui::messageBox("Unable to update the project file " + iniFile_, kMessageTitle,
                   ui::Icon::Critical);
}

}  // namespace tractview::projpick
