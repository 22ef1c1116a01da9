#pragma once

#include <QString>

// The feedback mail goes to the relay script of the maker's web host in the query of one GET.
namespace ComBas {

struct FeedbackMail {
    QString caption; // title of the connection retry question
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

// True when the relay answered "Done"; otherwise the maker's home page is opened and the
// result is false.
bool sendFeedbackMail(const FeedbackMail& mail);

} // namespace ComBas
