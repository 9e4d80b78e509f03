#pragma once
// The rich-text documents the program carries as HTML resources (Agreement, CredentialsExplanation,
// Credits), and the text browser that shows them without loading anything from elsewhere.

#include <QtCore/QString>
#include <QtWidgets/QTextBrowser>

#include <optional>

namespace app {

// The HTML of resources/<name>.html as UTF-8 text; nothing when the file is missing or unreadable.
std::optional<QString> richTextResource(const QString& name);
// Where resources/<name>.html is expected (for messages).
QString richTextResourcePath(const QString& name);

} // namespace app

// Shows local rich text only: images and style sheets are never fetched, and links to web pages
// and mail addresses open in the desktop's programs.
class RichTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit RichTextBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};
