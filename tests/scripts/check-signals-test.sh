#!/usr/bin/env bash
# scripts/check-signals must refuse what it is there to refuse: in a small
# tree whose signals are heard by a connect, a range-for of connects, a
# QSignalSpy of a signal said to be for tests, a SIGNAL() and a connect
# through a derived class, it passes; a planted signal that is only emitted,
# or handed to a helper, one only a test spies on that does not say so, and
# one said to be for tests that the sources hear, are named by file and
# line, with exit 1.
set -euo pipefail
src=$1
check="check-signals"
# shellcheck source-path=SCRIPTDIR source=check-layers-refused.sh
. "$(dirname "$0")/check-layers-refused.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/VeltrixUI/Area" "$tmp/tests/Area"
cat > "$tmp/VeltrixUI/Area/Thing.h" <<'H'
class Thing : public QObject {
    Q_OBJECT
public:
    void poke();

signals:
    void direct();
    void looped(int count);
    // For tests: what they wait on.
    void spied();
    void old();
    void inherited();
public slots:
    void heardNothing();
};

class Special : public Thing {
    Q_OBJECT
};
H
cat > "$tmp/VeltrixUI/Area/Thing.cpp" <<'H'
void Thing::poke() {
    connect(this, &Thing::direct, this, [] {});
    for (auto signal : {&Thing::looped})
        connect(this, signal, this, &Thing::heardNothing);
    connect(this, SIGNAL(old()), this, SLOT(heardNothing()));
    Special special;
    QObject::connect(&special, &Special::inherited, [] {});
}
H
cat > "$tmp/tests/Area/ThingTests.cpp" <<'H'
TEST(Thing, Spies) {
    Thing thing;
    QSignalSpy spy(&thing, &Thing::spied);
}
H
"$src/scripts/check-signals" "$tmp" || { echo "a tree whose signals are all heard was refused"; exit 1; }

sed -i 's|^    void inherited();$|    void inherited();\n    void planted();\n    void handedOn();\n    void spiedUnsaid();\n    // For tests: said wrongly.\n    void heardOutside();|' "$tmp/VeltrixUI/Area/Thing.h"
# Emitted, handed to a helper, connected as the slot: none of them listens.
cat >> "$tmp/VeltrixUI/Area/Thing.cpp" <<'H'
void Thing::heardNothing() {
    emit planted();
    assign(this, field_, 1, &Thing::handedOn);
    connect(this, &Thing::direct, this, &Thing::planted);
    connect(this, &Thing::heardOutside, this, [] {});
}
H
cat >> "$tmp/tests/Area/ThingTests.cpp" <<'H'
TEST(Thing, SpiesUnsaid) {
    Thing thing;
    QSignalSpy spy(&thing, &Thing::spiedUnsaid);
    QSignalSpy also(&thing, &Thing::heardOutside);
}
H
refused "$tmp" "VeltrixUI/Area/Thing.h:13: Thing::planted is connected nowhere" \
  "VeltrixUI/Area/Thing.h:14: Thing::handedOn is connected nowhere" \
  "VeltrixUI/Area/Thing.h:15: Thing::spiedUnsaid is heard only by tests" \
  "VeltrixUI/Area/Thing.h:17: Thing::heardOutside says it is for tests"
[ "$(wc -l <<<"$out")" -eq 4 ] || { echo "named more than the four planted signals"; exit 1; }
