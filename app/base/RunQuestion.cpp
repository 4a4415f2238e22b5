/*
 * Asks a Yes/No question that counts as agreed if the run ends while the box is open.
 */
#include "base/RunQuestion.h"

#include "base/PromptService.h"

bool AgreedWhileTestRuns(const QString& text, const TRunEndNotice* runEnds) {
    WithdrawableQuestion question;
    QMetaObject::Connection withdrawal;
    if (runEnds != nullptr)
        withdrawal = QObject::connect(runEnds, &TRunEndNotice::ended, runEnds, [&question] { question.Withdraw(); });
    const PromptService::Answer answer = PromptService::Current().Show(
        PromptService::Icon::Question, QString(), text, PromptService::Buttons::YesNo, PromptService::Answer::No);
    // This is disconnected before question is destroyed, because the lambda holds a reference to
    // it.
    QObject::disconnect(withdrawal);
    return question.Withdrawn() || answer == PromptService::Answer::Yes;
}
