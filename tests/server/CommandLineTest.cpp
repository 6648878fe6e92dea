// The command lines of chamber-server and chamber-load: what each option sets (the last time it
// is given), and the lines refused with exit code 2 before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EndpointList.h"
#include "LoadOptions.h"
#include "Options.h"
#include "Rules.h"
#include "Store.h"

namespace {

constexpr const char* kPg = "postgresql://db1/realm";

// argv of a program named "prog" followed by `words`.
template <class Parsed, class Parse>
Parsed ParseWords(Parse parse, std::vector<std::string> words) {
    words.insert(words.begin(), "prog");
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    return parse(static_cast<int>(argv.size()), argv.data());
}

server::ParsedOptions Server(std::vector<std::string> words) {
    return ParseWords<server::ParsedOptions>(server::ParseOptions, std::move(words));
}

load::ParsedOptions Load(std::vector<std::string> words) {
    return ParseWords<load::ParsedOptions>(load::ParseOptions, std::move(words));
}

TEST(CommandLineTest, ServerOptionsSetWhatTheySay) {
    const server::ParsedOptions serve = Server({"--listen",
                                                "127.0.0.1:7400",
                                                "--listen",
                                                "[::1]:0",
                                                "--db",
                                                "w.db",
                                                "--speed",
                                                "60",
                                                "--io-threads",
                                                "2",
                                                "--rate",
                                                "7",
                                                "--idle-timeout",
                                                "5",
                                                "--max-queue",
                                                "4096",
                                                "--failed-login-delay",
                                                "0",
                                                "--login-timeout",
                                                "3",
                                                "--max-prelogin",
                                                "9",
                                                "--max-prelogin-per-address",
                                                "2",
                                                "--login-guesses",
                                                "4",
                                                "--disk-reserve",
                                                "5",
                                                "--admin",
                                                "9100",
                                                "--admin-files",
                                                "site"});
    ASSERT_FALSE(serve.exitCode);
    const server::Options& options = serve.options;
    EXPECT_EQ(options.command, server::Options::Command::Serve);
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.dbPath, "w.db");
    EXPECT_EQ(options.speed, 60);
    EXPECT_EQ(options.ioThreads, 2);
    EXPECT_EQ(options.limits.framesPerSecond, 7);
    EXPECT_EQ(options.limits.burst, 14);
    EXPECT_EQ(options.limits.idleTimeout, std::chrono::seconds(5));
    EXPECT_EQ(options.limits.maxQueuedBytes, 4096u);
    EXPECT_EQ(options.limits.failedLoginDelay, std::chrono::milliseconds(0));
    EXPECT_EQ(options.limits.loginTimeout, std::chrono::seconds(3));
    EXPECT_EQ(options.limits.preLoginTotal, 9);
    EXPECT_EQ(options.limits.preLoginPerAddress, 2);
    EXPECT_EQ(options.limits.loginGuessesPerMinute, 4);
    EXPECT_EQ(options.limits.diskReserveBytes, 5u << 20);
    EXPECT_TRUE(options.admin.on);
    EXPECT_EQ(options.admin.host, "127.0.0.1") << "a port alone is on loopback";
    EXPECT_EQ(options.admin.port, 9100);
    EXPECT_EQ(options.admin.files, "site");
    EXPECT_FALSE(Server({}).options.admin.on) << "no admin listener unless asked";
    EXPECT_EQ(Server({"--admin", "0.0.0.0:0"}).options.admin.host, "0.0.0.0");

    const server::ParsedOptions add =
        Server({"players", "add", "甲", "--kingdom", "3", "--coins", "0", "--ballots", "1000000000"});
    ASSERT_FALSE(add.exitCode);
    EXPECT_EQ(add.options.command, server::Options::Command::AddPlayer);
    EXPECT_EQ(add.options.player.name, "甲");
    EXPECT_EQ(add.options.player.kingdom, 3);
    EXPECT_EQ(add.options.player.coins, 0);
    EXPECT_EQ(add.options.player.ballots, rules::kMaxBallots);

    const server::ParsedOptions token = Server({"--db", "w.db", "players", "token", "乙"});
    EXPECT_EQ(token.options.command, server::Options::Command::NewToken);
    EXPECT_EQ(token.options.player.name, "乙");
    const server::ParsedOptions copy = Server({"--db", "w.db", "copy-to", "host=db1 dbname=realm"});
    EXPECT_EQ(copy.options.command, server::Options::Command::CopyTo);
    EXPECT_EQ(copy.options.target, "host=db1 dbname=realm");
    EXPECT_EQ(Server({"backup", "b.db"}).options.command, server::Options::Command::Backup);
    EXPECT_EQ(Server({"--help"}).exitCode, 0);
    // What --db names: PostgreSQL by a URI or a connection string, a file otherwise.
    for (const auto& [db, postgres] :
         std::initializer_list<std::pair<const char*, bool>>{{"postgresql://u@db1/realm", true},
                                                             {"postgres://db1", true},
                                                             {" host=db1 dbname=r", true},
                                                             {"dbname = r", true},
                                                             {"chamber.db", false},
                                                             {"./a=b.db", false},
                                                             {"/srv/postgresql://x", false}}) {
        EXPECT_EQ(store::IsPostgres(db), postgres) << db;
    }
    EXPECT_EQ(store::DisplayName("postgresql://u:secret@db1:5433/realm"),
              "PostgreSQL host=db1 port=5433 dbname=realm user=u");
}

TEST(CommandLineTest, BadCommandLinesExitWithTwo) {
    const std::vector<std::vector<std::string>> server = {
        {"--listen", "127.0.0.1"},
        {"--listen", ":7400"},
        {"--listen", "h:65536"},
        {"--listen", "h:-1"},
        {"--speed", "0"},
        {"--io-threads", "-1"},
        {"--rate", "x"},
        {"--idle-timeout", "0"},
        {"--max-queue", "-1"},
        {"--max-prelogin", "0"},
        {"--disk-reserve", "-1"},
        {"--admin", "h"},
        {"--admin", "70000"},
        {"--admin", ":9100"},
        {"--unknown"},
        {"players"},
        {"players", "add"},
        {"players", "add", "a", "--kingdom", "5"},
        {"players", "add", "a", "--coins", "-1"},
        {"players", "add", "a", "--ballots", "1000000001"},
        {"players", "remove", "a"},
        {"stray"},
    };
    for (const auto& words : server) {
        EXPECT_EQ(Server(words).exitCode, 2) << testing::PrintToString(words);
    }
    const std::vector<std::vector<std::string>> load = {
        {},
        {"--db", "l.db", "--connect", "127.0.0.1:0"},
        {"--db", "l.db", "--connect", "127.0.0.1:7400", "--kill-at", "1"},
        {"--db", "l.db", "--seconds", "3", "--kill-at", "3"},
        {"--db", "l.db", "--clients", "0"},
        {"--db", "l.db", "--clients", "10", "--watchers", "11"},
        {"--db", "l.db", "--watchers", "51"},  // more than the 50 clients of the default
        {"--db", "l.db", "--seconds", "5", "--ramp", "5"},
        {"--db", "l.db", "--addresses", "255"},
        {"--db", "l.db", "--seconds", "3601"},
        {"--db", "l.db", "--backup-at", "1"},
        {"--db", "l.db", "--seconds", "3", "--backup-at", "3", "--backup-to", "b.db"},
        {"--db", "postgresql://db1/realm", "--backup-at", "1", "--backup-to", "b.db"},
        {"--db", "l.db", "--backup-at", "1", "--backup-to", "/"},
        {"--db", "l.db", "--connect", "127.0.0.1:7400,"},
        {"--db", "l.db", "--connect", "127.0.0.1:7400,h:0"},
        // A fault against the serving server needs the servers and a PostgreSQL database with a lease.
        {"--db", "l.db", "--connect", "127.0.0.1:7400,127.0.0.1:7401", "--kill-serving-at", "1"},
        {"--db", kPg, "--kill-serving-at", "1"},
        {"--db", kPg, "--pause-serving-at", "1", "--pause-for", "1"},
        {"--db", kPg, "--connect", "127.0.0.1:7400", "--pause-serving-at", "1"},
        {"--db", kPg, "--connect", "127.0.0.1:7400", "--pause-for", "1"},
        {"--db", kPg, "--connect", "127.0.0.1:7400", "--pause-serving-at", "1", "--pause-for", "0"},
        {"--db", kPg, "--connect", "127.0.0.1:7400", "--seconds", "3", "--kill-serving-at", "3"},
        {"--db", kPg, "--connect", "127.0.0.1:7400", "--seconds", "5", "--pause-serving-at", "3",
         "--pause-for", "3"},
    };
    for (const auto& words : load) {
        EXPECT_EQ(Load(words).exitCode, 2) << testing::PrintToString(words);
    }
    const load::ParsedOptions good =
        Load({"--db", "l.db", "--connect", "localhost:7400", "--clients", "20000"});
    ASSERT_FALSE(good.exitCode);
    EXPECT_EQ(cli::ToText(good.options.connect), "localhost:7400");
    EXPECT_EQ(good.options.clients, 20'000);
    EXPECT_EQ(good.options.watchers, 20'000);
    EXPECT_EQ(Load({"--db", "l.db", "--clients", "10", "--watchers", "0"}).options.watchers, 0);
    const load::ParsedOptions faults =
        Load({"--db", kPg, "--connect", "127.0.0.1:7400,[::1]:7401", "--seconds", "6", "--kill-serving-at",
              "1", "--pause-serving-at", "3", "--pause-for", "3"});
    ASSERT_FALSE(faults.exitCode);
    EXPECT_EQ(cli::ToText(faults.options.connect), "127.0.0.1:7400,[::1]:7401");
    EXPECT_EQ(faults.options.killServingAt, 1);
    EXPECT_EQ(faults.options.pauseServingAt, 3);
    EXPECT_EQ(faults.options.pauseFor, 3);
}

TEST(CommandLineTest, AListOfServersIsTriedInTurn) {
    // Each text, and the list it reads as (empty: refused).
    const std::pair<const char*, const char*> lists[] = {
        {"127.0.0.1:7400", "127.0.0.1:7400"},
        {"[::1]:7400,db2:7401,10.0.0.3:7402", "[::1]:7400,db2:7401,10.0.0.3:7402"},
        {"", ""},
        {",a:1", ""},
        {"a:1,,b:2", ""},
        {"a:1,b", ""},
        {"a:1,b:0", ""},
    };
    for (const auto& [text, read] : lists) {
        const std::optional<std::vector<cli::Endpoint>> endpoints = cli::ParseEndpointList(text, false);
        EXPECT_EQ(endpoints ? cli::ToText(*endpoints) : "", read) << text;
    }
    cli::EndpointList<> servers(*cli::ParseEndpointList("a:1,b:2,c:3"));
    std::string order = servers.Current().host;
    for (int i = 0; i < 4; ++i) {
        order += servers.Next().host;
    }
    EXPECT_EQ(order, "abcab");
    cli::EndpointList<> one(*cli::ParseEndpointList("a:1"));
    EXPECT_EQ(one.Next().host, "a");
    EXPECT_THROW(cli::EndpointList<>({}), std::invalid_argument);
}

}  // namespace
