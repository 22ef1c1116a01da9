#include "internet/mailrelay.h"

#include "internet/formulaimage.h"
#include "internet/http.h"
#include "services/blanks.h"
#include "services/paths.h"

namespace ComBas {
namespace {
constexpr qint64 kReplyLimit = 10;

} // namespace

QString mailRelayQuery(const FeedbackMail& mail)
{
    QString comment = mail.comment;
    comment.replace(QStringLiteral("\r\n"), QStringLiteral("**n**r"));
    comment.replace(u'&', u'+');
    return QStringLiteral("/Else/sendMail.php?nameto=") + urlEncode(mail.recipientName)
           + QStringLiteral("&emailto=") + urlEncode(mail.recipientAddress)
           + QStringLiteral("&name=") + urlEncode(mail.senderName)
           + QStringLiteral("&email=") + urlEncode(mail.senderAddress)
           + QStringLiteral("&betreff=") + urlEncode(mail.subject)
           + QStringLiteral("&kommentar=") + urlEncode(comment);
}

void sendFeedbackMail(const FeedbackMail& mail, QObject* context, std::function<void(bool sent)> done)
{
    // A relay that is off or timed out is said now; its answer comes on the event loop as well.
    internet::openInternet(internet::Service::Relay, mail.caption, true);
    internet::httpGetLater(
        internet::Service::Relay, mailRelayQuery(mail),
        {.maxBytes = kReplyLimit, .cutLonger = true, .once = true},
        context, [caption = mail.caption, done = std::move(done)](const internet::Reply& reply) {
            if (reply.timedOut)
                internet::tellTimedOut(internet::Service::Relay, caption);
            // Blanks only: a line break after "Done" does not count as sent.
            if (reply.body
                && ComBas::trimBlanks(QString::fromLatin1(*reply.body))
                           .compare(u"Done", Qt::CaseInsensitive)
                       == 0)
                return done(true);
            const QString home = internet::serviceBase(internet::Service::Relay);
            if (!home.isEmpty())
                openDocument(home);
            done(false);
        });
}

} // namespace ComBas
