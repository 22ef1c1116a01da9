#pragma once

#include <QString>

// Feedback to the maker. Until the feedback form arrives, a feedback opens a mail to the
// feedback address in the desktop's mail program.
namespace ComBas {

QString feedbackMailAddress();
void showFeedbackForm();

} // namespace ComBas
