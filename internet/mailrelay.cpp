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

bool sendFeedbackMail(const FeedbackMail& mail)
{
    const QString base = internet::openInternet(internet::Service::Relay, mail.caption, true);
    if (!base.isEmpty()) {
        const std::optional<QByteArray> reply = internet::httpGet(
            base, mailRelayQuery(mail), {.maxBytes = kReplyLimit, .cutLonger = true});
        // Blanks only: a line break after "Done" does not count as sent.
        if (reply && ComBas::trimBlanks(QString::fromLatin1(*reply)).compare(u"Done", Qt::CaseInsensitive) == 0)
            return true;
    }
    const QString home = internet::serviceBase(internet::Service::Relay);
    if (!home.isEmpty())
        openDocument(home);
    return false;
}

} // namespace ComBas
