#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

// One argument-count group of the built-in function names.
struct FunctionGroup {
    QStringList names;   // element 0 is a blank filler; names from index 1
    int maxArgIndex = 0; // argument count less one
};

// The engine's lookup tables, built once by modParser::initParser.
struct EngineTables {
    bool built = false;

    // Groups 0..7; group 7 follows the named matrices of the store.
    std::array<FunctionGroup, 8> functionGroups;
    QString functionNameList;     // "|SIN|COS|...|edit||": the names of groups 1 to 7
    QString emptyArgFunctionList; // functions whose brackets may be empty

    std::array<QString, 4> operatorGroups; // by priority, lowest first
    QString operatorChars;                 // the four groups joined

    QStringList plotVarNames; // X, Y, Z, t, s, R, Phi, Theta; extended by compiles
    QString plotVarList;      // plotVarNames at start-up, joined with "|"
    QString constantNameList; // "|PI|E|c_mp|...|i|"

    // Dash patterns by line-style name, in insertion order.
    std::vector<std::pair<QString, QString>> lineStyleTable;

    double machEps = 0.0;
    double machEps100 = 0.0;

    QSet<QString> builtinNames; // case-folded names of functionNameList, for fast lookups

    // The group (0..6) that holds name, searching from group 0 upward, and the name's position
    // in it; false when no built-in group holds it.
    bool findFunction(const QString& name, int& group, int& position) const;
    // True when functionNameList holds "|name|" (case ignored), or the name is one the insert
    // menus offer for a function this version does not have.
    bool isBuiltinName(const QString& name) const;
    // True for a name the insert menus offer for a function this version does not have.
    static bool isAbsentFunction(const QString& name);
    // The pattern stored under a line-style name, trimmed; "solid" for an empty name; empty
    // when the table has no such name.
    QString lineStylePattern(const QString& name) const;
};

// Fills every table as the engine set-up does.
void buildEngineTables(EngineTables& tables);
