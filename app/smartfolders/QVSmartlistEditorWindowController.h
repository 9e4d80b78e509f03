#pragma once
// The smart-folder editor sheet: the folder's name and its conditions in a row editor. OK stores
// them, Cancel throws a new folder away and leaves an existing one unchanged; either way the store is
// saved and the source list reloaded before the opener's handler runs.

#include "app/smartfolders/QVSmartFolderDraft.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVPredicateEditor;

class QVSmartlistEditorWindowController : public QDialog {
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(int returnCode)>;

    // Edits the folder with this unique ID, or creates one with it.
    QVSmartlistEditorWindowController(const QString& uniqueID, store::ManagedObjectContext& context,
                                      QWidget* parent = nullptr);
    ~QVSmartlistEditorWindowController() override;

    void beginSheetForParentWindow(QWidget* parent, CompletionHandler handler);

    bool isNewSmartGroup() const { return m_isNewSmartGroup; }
    std::shared_ptr<QVSmartFolder> smartFolder() const;
    QString name() const;
    std::optional<store::Predicate> predicate() const;

    void okButtonAction();
    void cancelButtonAction();
    void reject() override { cancelButtonAction(); }

    QVPredicateEditor* predicateEditor() const { return m_predicateEditor; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* okButton() const { return m_okButton; }
    QLabel* messageLabel() const { return m_messageLabel; }

private:
    void prepare();
    void addAccountRowTemplate();
    void predicateEditorChanged();
    void updateControls();
    void endSheet(int returnCode);

    store::ManagedObjectContext& m_context;
    std::unique_ptr<QVSmartFolderDraft> m_draft;
    bool m_isNewSmartGroup = false;
    bool m_ended = false;
    CompletionHandler m_handler;

    QLineEdit* m_nameField = nullptr;
    QVPredicateEditor* m_predicateEditor = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};
