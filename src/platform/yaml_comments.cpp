/*
 * Adds comments to YAML text produced by render_yaml. Header lines come first; then each line is
 * matched as a key line. The key path is rebuilt from the indentation, two blanks per level, and a
 * comment from comment_for is appended to that line.
 */
#include "platform/yaml_comments.h"

#include <QRegularExpression>

namespace tabulon {

QString with_yaml_comments(const QByteArray& rendered, const QStringList& header, const YamlCommentFor& comment_for)
{
    const auto one_line = [](const QString& text) { return text.simplified(); };
    QStringList out;
    for (const QString& line : header) {
        out << (line.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + one_line(line));
    }
    // A key line of the writer's form: indentation, a plain or quoted key, a colon.
    static const QRegularExpression key_line(QStringLiteral("^( *)(\"(?:[^\"\\\\]|\\\\.)*\"|'[^']*'|[^\\s#:][^:]*):(?: |$)"));
    QStringList path;
    const QStringList lines = QString::fromUtf8(rendered).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // The final line break leaves an empty last element; dropping it keeps the join plus '\n'
        // from doubling the break.
        if (line.isEmpty() && i == lines.size() - 1) {
            break;
        }
        const QRegularExpressionMatch match = key_line.match(line);
        if (!match.hasMatch()) {
            out << line;
            continue;
        }
        // Example: "  columns:" below "line_items:" has depth 1, so the path becomes
        // ["line_items", "columns"].
        const qsizetype depth = match.capturedLength(1) / 2;
        QString key = match.captured(2);
        if (key.size() >= 2 && (key.startsWith(QLatin1Char('"')) || key.startsWith(QLatin1Char('\'')))) {
            key = key.mid(1, key.size() - 2);
        }
        path = path.mid(0, depth);
        path << key;
        const QString comment = one_line(comment_for(path));
        out << (comment.isEmpty() ? line : line + QStringLiteral("  # ") + comment);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace tabulon
