#pragma once

#include <QString>

#include <functional>

class QObject;

// The feedback mail goes to the relay script of the maker's web host in the query of one GET.
namespace ComBas {

struct FeedbackMail {
    QString caption; // title of the relay's own messages
    QString senderName;
    QString senderAddress;
    QString subject;
    QString comment;
    QString recipientAddress;
    QString recipientName;
};

// The query of the relay request: the comment with CR LF as "**n**r" and "&" as "+", then
// every value percent-encoded.
QString mailRelayQuery(const FeedbackMail& mail);

// A line break or another control character in a value that the relay writes on one line.
bool oneLineValue(const QString& value);

// The longest request (path and query) the relay is sent: web servers refuse longer ones as
// too long (status 414). When the relay refuses a shorter one, half of that is the bound from
// then on.
qsizetype relayRequestLimit();
// That bound before any refusal: the longest request the relay is ever sent.
inline constexpr qsizetype relayRequestMost = 8000;
void resetRelayRequestLimitForTests();

enum class RelayAnswer {
    Sent,    // the relay answered "Done"
    Failed,  // anything else; the maker's home page was opened
    TooLong, // the request was longer than the relay takes; nothing was sent or opened
    Refused, // a one-line value holds a line break or a control character; nothing was sent
};

// Sends the mail without waiting: done runs on the event loop with the relay's answer. A failed
// send opens the maker's home page first, and a relay that is off or did not answer in time is
// said under the caption. Deleting context abandons the send without done.
void sendFeedbackMail(const FeedbackMail& mail, QObject* context,
                      std::function<void(RelayAnswer answer)> done);

} // namespace ComBas
