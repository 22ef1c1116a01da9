#include "internet/mailrelay.h"

#include "internet/formulaimage.h"
#include "internet/http.h"
#include "platform/core/keystate.h"
#include "services/blanks.h"
#include "services/paths.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace ComBas {
namespace {
constexpr qint64 kReplyLimit = 10;
// Below the request line limits of the common web servers (8 KB and more).
constexpr qsizetype kRequestLimit = relayRequestMost;
constexpr int kStatusTooLong = 414;

qsizetype& requestLimit()
{
    static qsizetype limit = kRequestLimit;
    return limit;
}

void answerLater(QObject* context, std::function<void(RelayAnswer)> done, RelayAnswer answer)
{
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [done = std::move(done), answer] { done(answer); });
}

} // namespace

bool oneLineValue(const QString& value)
{
    return std::none_of(value.begin(), value.end(), [](QChar c) {
        const QChar::Category kind = c.category();
        return kind == QChar::Other_Control || kind == QChar::Separator_Line
               || kind == QChar::Separator_Paragraph;
    });
}

qsizetype relayRequestLimit()
{
    return requestLimit();
}

void resetRelayRequestLimitForTests()
{
    requestLimit() = kRequestLimit;
}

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

void sendFeedbackMail(const FeedbackMail& mail, QObject* context,
                      std::function<void(RelayAnswer answer)> done)
{
    // The relay writes these into the lines of a mail's head.
    for (const QString* value : {&mail.senderName, &mail.senderAddress, &mail.subject,
                                 &mail.recipientAddress, &mail.recipientName})
        if (!oneLineValue(*value))
            return answerLater(context, std::move(done), RelayAnswer::Refused);
    const QString query = mailRelayQuery(mail);
    if (query.size() > requestLimit())
        return answerLater(context, std::move(done), RelayAnswer::TooLong);
    // A relay that is off or timed out is said now; its answer comes on the event loop as well.
    internet::openInternet(internet::Service::Relay, mail.caption, true);
    internet::httpGetLater(
        internet::Service::Relay, query,
        {.maxBytes = kReplyLimit, .cutLonger = true, .once = true}, context,
        [caption = mail.caption, length = query.size(),
         done = std::move(done)](const internet::Reply& reply) {
            if (reply.timedOut)
                internet::tellTimedOut(internet::Service::Relay, caption);
            if (reply.status == kStatusTooLong) {
                // Its own bound is unknown: half of what it refused is taken for it.
                requestLimit() = std::min(requestLimit(), length / 2);
                return done(RelayAnswer::TooLong);
            }
            // Blanks only: a line break after "Done" does not count as sent.
            if (reply.body
                && ComBas::trimBlanks(QString::fromLatin1(*reply.body))
                           .compare(u"Done", Qt::CaseInsensitive)
                       == 0)
                return done(RelayAnswer::Sent);
            const QString home = internet::serviceBase(internet::Service::Relay);
            if (!home.isEmpty() && !modal::programEnding()) // nothing starts at the end
                openDocument(home);
            done(RelayAnswer::Failed);
        });
}

} // namespace ComBas
