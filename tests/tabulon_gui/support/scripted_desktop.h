#pragma once

#include "tabulon_gui/desktop.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

namespace tabulon::test {

// Records what the program asks of the desktop and answers the choosers and the prompt from
// queues (none = cancelled). A chooser or prompt with no answer queued fails the test and counts
// as cancelled.
class ScriptedDesktop : public Desktop
{
public:
    struct Request {
        QString title;
        QString detail;  // the filter, the start folder or the prompt's label
        QString initial_text;
    };

    void open_folder(const QString& path) override { opened_folders << path; }
    bool open_in_browser(const QString& path_or_url) override
    {
        browsed << path_or_url;
        return browser_works;
    }
    std::optional<QString> choose_file(QWidget*, const QString& title, const QString&,
                                       const QString& filter) override
    {
        file_requests.push_back({title, filter, {}});
        return next(file_answers, title);
    }
    std::optional<QString> choose_folder(QWidget*, const QString& title, const QString& start_folder) override
    {
        folder_requests.push_back({title, start_folder, {}});
        return next(folder_answers, title);
    }
    std::optional<QString> choose_save_file(QWidget*, const QString& title, const QString& start_path,
                                            const QString& filter) override
    {
        save_requests.push_back({title, filter, start_path});
        return next(save_answers, title);
    }
    bool print_pdf(QWidget*, const QString& title, const QByteArray& pdf) override
    {
        printed.push_back({title, pdf});
        return printer_works;
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label,
                                    const QString& initial_text) override
    {
        text_requests.push_back({title, label, initial_text});
        return next(text_answers, title);
    }

    QStringList opened_folders;
    QStringList browsed;
    bool browser_works = true;
    std::vector<Request> file_requests;
    std::vector<Request> folder_requests;
    std::vector<Request> text_requests;
    // initial_text: the suggested path.
    std::vector<Request> save_requests;
    std::deque<std::optional<QString>> save_answers;
    std::vector<std::pair<QString, QByteArray>> printed;
    bool printer_works = true;
    std::deque<std::optional<QString>> file_answers;
    std::deque<std::optional<QString>> folder_answers;
    std::deque<std::optional<QString>> text_answers;

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& answers, const QString& title)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected request: " << title.toStdString();
            return std::nullopt;
        }
        // Copying the text rather than the optional keeps GCC's uninitialised-use analysis quiet.
        const bool cancelled = !answers.front().has_value();
        const QString text = answers.front().value_or(QString());
        answers.pop_front();
        if (cancelled)
            return std::nullopt;
        return text;
    }
};

}  // namespace tabulon::test
