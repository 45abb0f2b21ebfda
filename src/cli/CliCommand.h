#pragma once
// The frame of qrb's commands: each command lives in its own Cmd*.cpp and registers
// itself with a static CliRegistration; the main routine parses the global options,
// finds the command and runs it with its arguments.

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorbis {

enum CliExit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitCancelled = 130 };

// A command's option: "--name" and whether it takes a value.
struct CliOption {
    QString name;
    bool takesValue = false;
};

// The command line of one command: positional arguments and options, which may
// stand anywhere after the command's name.
class CliArgs {
public:
    // Throws CliUsageError on an unknown option or a missing value.
    CliArgs(const QStringList &raw, const std::vector<CliOption> &options);

    const QStringList &Positional() const { return m_positional; }
    QString Positional(int index, const QString &fallback = {}) const;
    bool Has(const QString &option) const { return m_values.count(option) != 0; }
    QString Value(const QString &option, const QString &fallback = {}) const;

    // The positional at index as an entry ID; throws CliUsageError when not a number.
    int IdAt(int index, int fallback) const;
    // The option's value as a whole number in [low, high]; a usage error otherwise.
    int Number(const QString &option, int low, int high) const;
    // The option's value as a date-time ("YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS", taken as
    // stored, without zone); absent when the option is not given.
    double Date(const QString &option, double absent) const;
    // The position of the option's value among choices; a usage error otherwise.
    int Choice(const QString &option, const QStringList &choices) const;

private:
    QStringList m_positional;
    std::map<QString, QString> m_values;
};

class CliUsageError : public std::runtime_error {
public:
    explicit CliUsageError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Thrown when the user pressed Ctrl+C where a command cannot stop between entries
// (the password prompt): the program ends with exit 130.
class CliCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// What every command receives.
struct CliContext {
    QStringList args;      // everything after the command's name
    bool json = false;     // --json anywhere
    QString password;      // --password or QRB_PASSWORD
    bool passwordGiven = false;
    QString user;          // --user or QRB_USER: the login on a catalogue's server
    QTextStream &out;      // results
    QTextStream &err;      // progress, statistics, messages
};

using CliHandler = std::function<int(CliContext &)>;

struct CliCommandInfo {
    QString name;
    QString synopsis; // e.g. "ls CATALOGUE [ID]"
    QString summary;
    QString help;     // the options, one per line
    CliHandler handler;
};

class CliRegistry {
public:
    static void Add(CliCommandInfo info);
    static const CliCommandInfo *Find(const QString &name);
    static std::vector<const CliCommandInfo *> All();
};

// Registers a command while the program starts.
struct CliRegistration {
    explicit CliRegistration(CliCommandInfo info) { CliRegistry::Add(std::move(info)); }
};

// Set by Ctrl+C; long commands stop between entries when it is set.
bool CliCancelRequested();

} // namespace quorbis
