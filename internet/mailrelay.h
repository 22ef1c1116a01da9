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

// Sends the mail without waiting: done runs on the event loop, with true when the relay answered
// "Done". Otherwise the maker's home page is opened first, and a relay that is off or did not
// answer in time is said under the caption. Deleting context abandons the send without done.
void sendFeedbackMail(const FeedbackMail& mail, QObject* context, std::function<void(bool sent)> done);

} // namespace ComBas
