#pragma once

#include "tabulon_gui/message_boxes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace tabulon::test {

// Records every box instead of showing it and answers questions from a queue. A question with no
// answer queued fails the test and counts as "no".
class ScriptedMessageBoxes : public MessageBoxes
{
public:
    enum class Kind { Information, Warning, Critical, Question };

    struct Box {
        Kind kind;
        QString title;
        QString text;
        QWidget* parent;
    };

    void information(QWidget* parent, const QString& title, const QString& text) override
    {
        shown.push_back({Kind::Information, title, text, parent});
    }
    void warning(QWidget* parent, const QString& title, const QString& text) override
    {
        shown.push_back({Kind::Warning, title, text, parent});
    }
    void critical(QWidget* parent, const QString& title, const QString& text) override
    {
        shown.push_back({Kind::Critical, title, text, parent});
    }
    bool question(QWidget* parent, const QString& title, const QString& text) override
    {
        shown.push_back({Kind::Question, title, text, parent});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << title.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The titles of the boxes shown so far, in order.
    QStringList titles() const
    {
        QStringList result;
        for (const Box& box : shown)
            result << box.title;
        return result;
    }

    std::vector<Box> shown;
    // Answers to the next questions, yes = true.
    std::deque<bool> answers;
};

}  // namespace tabulon::test
