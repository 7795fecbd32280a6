#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace tabulon {

// The comment for the entry at `path` (the keys from the top level down, "line_items",
// "columns", "description"); empty text for none.
using YamlCommentFor = std::function<QString(const QStringList& path)>;

// Comments on top of a document as render_yaml writes it (block style, two blanks per level, one
// key per line): `header` lines first, each as "# line", then every line that holds a key
// followed by "  # comment" where `comment_for` gives one. yaml-cpp drops comments when it reads,
// so they are added to the finished text rather than to the nodes. A comment's line breaks
// become blanks, so it cannot end the comment early and change the document.
QString with_yaml_comments(const QByteArray& rendered, const QStringList& header, const YamlCommentFor& comment_for);

}  // namespace tabulon
