#include "evaluation/JSONPathFilter.h"
#include "evaluation/Template.h"
#include "support/JsonLiteral.h"
#include "support/RelayClient.h"
#include "support/RelayProcess.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <regex>

using namespace corvane;
using namespace corvane::test;
using Json = nlohmann::json;

namespace {

const QByteArray completions = "/v1/chat/completions";
const QByteArray modelKey = "sk-test-5f1e0c9a";

Json fixture(const QString& name)
{
    QFile file(QStringLiteral(CORVANE_SENDER_FIXTURES) + "/" + name);
    auto read = test::json(file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string());
    // As captured: the raw body is the body's text.
    read["sample"]["raw_body"] = read["sample"]["body"].dump();
    return read;
}

HttpReply suggest(RelayClient& client, const Json& sample)
{
    return client.send(
        "POST", "/listeners/suggest-template", QByteArray::fromStdString(Json{{"sample", sample}}.dump()));
}

// Each {{path}} of the template renders as non-empty text over the sample.
void verifyTokensRender(const std::string& text, const Json& sample)
{
    static const std::regex token(R"(\{\{.*?\}\})");
    for (std::sregex_iterator match(text.begin(), text.end(), token); match != std::sregex_iterator(); ++match) {
        QVERIFY2(!Template::render(match->str(), sample).empty(), match->str().c_str());
    }
}

// A chat completion whose message is `content`.
QByteArray completion(const std::string& content)
{
    const Json reply{{"id", "chatcmpl-1"}, {"object", "chat.completion"},
        {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}}}};
    return ScriptedHttpServer::response(200, QByteArray::fromStdString(reply.dump()));
}

} // namespace

// POST /listeners/suggest-template: the senders of the table, an operator's own table, and a model.
class SuggestionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CORVANE_SKIP_WITHOUT_RELAY_STORE();
        QVERIFY(m_relay.start());
        QVERIFY(!m_client.signInAndUse().isEmpty());
        QVERIFY(m_modelRelay.start({"--suggest-url", m_model.baseURL() + completions, "--suggest-model", "tiny-test",
            "--suggest-timeout-ms", "300"}));
        QVERIFY(!m_modelClient.signInAndUse().isEmpty());
    }

    // Each fixture is one event as its sender documents it: the suggestion names the sender and event,
    // carries the facts a person acts on, and only paths, a filter and a link that work over it.
    void sendersAreRecognised_data()
    {
        QTest::addColumn<QString>("name");
        for (const auto& name : QDir(QStringLiteral(CORVANE_SENDER_FIXTURES)).entryList({"*.json"}, QDir::Files)) {
            QTest::newRow(qPrintable(name)) << name;
        }
    }

    void sendersAreRecognised()
    {
        QFETCH(QString, name);
        const auto expected = fixture(name);
        const auto& sample = expected["sample"];
        const auto reply = suggest(m_client, sample);
        QCOMPARE(reply.status, 200);
        const auto suggestion = reply.json();
        QCOMPARE(suggestion.value("source", ""), "rules");
        QCOMPARE(suggestion.value("sender", ""), expected["sender"].get<std::string>());
        QCOMPARE(suggestion.value("event", ""), expected["event"].get<std::string>());
        for (const char* member : {"title", "body", "link"}) {
            if (suggestion.contains(member)) {
                verifyTokensRender(suggestion[member], sample);
            }
        }
        const auto shown
            = Template::render(suggestion.value("title", "") + "\n" + suggestion.value("body", ""), sample);
        for (const auto& fact : expected["facts"]) {
            QVERIFY2(shown.find(fact.get<std::string>()) != std::string::npos, (fact.dump() + " in " + shown).c_str());
        }
        QVERIFY(Template::render(suggestion.value("link", "http"), sample).starts_with("http"));
        QCOMPARE(suggestion.contains("filter"), expected.contains("fires"));
        if (expected.contains("fires")) {
            QCOMPARE(JSONPathFilter::matches(suggestion["filter"].get<std::string>(), sample), expected["fires"]);
        }
    }

    // An operator's table comes before the shipped one, and adds senders to it.
    void operatorTableComesFirst()
    {
        QTemporaryFile table;
        QVERIFY(table.open());
        table.write(R"({"senders": [
            {"sender": "own", "event": "push", "match": {"headers.x-github-event": "push"},
             "title": "Deployed {{body.after}}", "body": ["{{body.nowhere}}", "By {{body.pusher.name}}"]},
            {"sender": "kiln", "event": "build", "match": {"body.kiln": true}, "title": "Kiln {{body.kiln}}", "body": "done"}]})");
        QVERIFY(table.flush());
        RelayProcess relay;
        QVERIFY(relay.start({"--suggest-senders", table.fileName()}));
        RelayClient client(relay);
        QVERIFY(!client.signInAndUse().isEmpty());
        const auto pushed = suggest(client, fixture("github-push.json")["sample"]).json();
        QCOMPARE(pushed.value("sender", ""), "own");
        QCOMPARE(pushed.value("body", ""), "By {{body.pusher.name}}");
        QCOMPARE(suggest(client, fixture("gitlab-pipeline.json")["sample"]).json().value("sender", ""), "gitlab");
        QCOMPARE(suggest(client, {{"body", {{"kiln", "7"}}}}).json().value("title", ""), "Kiln {{body.kiln}}");
    }

    void brokenTablesStopTheStart_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("problem");
        QTest::newRow("not JSON") << QByteArray(R"({"senders": [)") << QByteArray("not valid JSON");
        QTest::newRow("no title") << QByteArray(R"({"senders": [{"sender": "a", "event": "b", "match": {"x": true},
            "body": "{{x}}"}]})") << QByteArray("senders[0]: title must be");
        QTest::newRow("match by number") << QByteArray(R"({"senders": [{"sender": "a", "event": "b", "match": {"x": 1},
            "title": "t", "body": "b"}]})")
                                         << QByteArray("senders[0]: match.x must be a text or true");
    }

    void brokenTablesStopTheStart()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, problem);
        QTemporaryFile file;
        QVERIFY(file.open() && file.write(table) == table.size() && file.flush());
        RelayProcess relay;
        relay.keepLog();
        QVERIFY(!relay.start({"--suggest-senders", file.fileName()}));
        QCOMPARE(relay.exitCode(), 2);
        QVERIFY2(relay.log().contains(file.fileName().toUtf8() + ": " + problem), relay.log().constData());
    }

    // The model's answer is used only where it works over the sample; otherwise the rules answer.
    void modelAnswersAreChecked_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("kept"); // the optional members the answer has
        const std::string good
            = R"({"title": "{{body.repository.full_name}} pushed", "body": "{{body.head_commit.message}}",
            "filter": "$.body.ref", "link": "{{body.compare}}"})";
        QTest::newRow("good") << completion(good) << "model" << "filter link";
        QTest::newRow("fenced") << completion("```json\n" + good + "\n```") << "model" << "filter link";
        QTest::newRow("broken JSON") << completion("{\"title\": \"{{body.ref}}") << "rules" << "link";
        QTest::newRow("server error") << ScriptedHttpServer::response(500, "{}") << "rules" << "link";
        QTest::newRow("paths that do not render")
            << completion(R"({"title": "{{body.missing}}", "body": "{{body.ref}}"})") << "rules" << "link";
        QTest::newRow("bad filter and link")
            << completion(R"({"title": "{{body.ref}}", "body": "{{body.pusher.name}}", "filter": "$.body.none",
                "link": "javascript:{{body.ref}}"})")
            << "model" << "";
        QTest::newRow("huge") << completion(std::string(std::size_t{300} * 1024, ' ') + good) << "rules" << "link";
        QTest::newRow("too slow") << QByteArray() << "rules" << "link";
    }

    void modelAnswersAreChecked()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, source);
        QFETCH(QString, kept);
        if (reply.isEmpty()) {
            m_model.hang(completions);
        } else {
            m_model.script(completions, reply);
        }
        auto sample = fixture("github-push.json")["sample"];
        sample["headers"]["authorization"] = "Basic b3JiaXQ6aHVudGVyMg==";
        sample["headers"]["cookie"] = "session=7d1f";
        const auto asked = m_model.requests().size();
        const auto suggestion = suggest(m_modelClient, sample).json();
        QCOMPARE(QString::fromStdString(suggestion.value("source", "")), source);
        QCOMPARE(suggestion.contains("filter"), kept.contains("filter"));
        QCOMPARE(suggestion.contains("link"), kept.contains("link"));
        verifyTokensRender(suggestion.value("title", ""), sample);

        QCOMPARE(m_model.requests().size(), asked + 1);
        const auto& request = m_model.requests().last();
        QCOMPARE(request.headers.value("authorization"), "Bearer " + modelKey);
        const auto sent = test::json(request.body.toStdString());
        QCOMPARE(sent.value("model", ""), "tiny-test");
        const auto shared = test::json(sent["messages"][1]["content"].get<std::string>());
        QCOMPARE(shared["headers"].value("x-github-event", ""), "push");
        for (const char* secret : {"authorization", "cookie", "x-hub-signature-256"}) {
            QVERIFY2(!shared["headers"].contains(secret), secret);
        }
    }

private:
    RelayProcess m_relay;
    RelayClient m_client{m_relay};
    ScriptedHttpServer m_model;
    RelayProcess m_modelRelay{{"CORVANE_RELAY_SUGGEST_API_KEY=" + QString::fromLatin1(modelKey)}};
    RelayClient m_modelClient{m_modelRelay};
};

CORVANE_TEST(SuggestionTest)
#include "SuggestionTest.moc"
