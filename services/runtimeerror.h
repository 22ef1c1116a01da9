#pragma once

#include "services/desktop.h"

#include <QString>

// The box through which file procedures report a failed step and ask whether to retry.
namespace ComBas {

// The box for a failure: title, prompt, buttons and icon chosen by the error number. prompt is
// the failure's description; action and objectName say what was done to what (" ... " when
// objectName is empty).
SystemBox runtimeErrorBox(const QString& prompt, int errorNumber, const QString& action,
                          const QString& objectName);

// Shows that box and returns the answer: AnswerOk, AnswerCancel or AnswerRetry.
int showRuntimeError(const QString& prompt, int errorNumber, const QString& action = {},
                     const QString& objectName = {});

} // namespace ComBas
