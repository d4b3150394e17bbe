<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>QuickAdd</name>
    <message>
        <source>New task</source>
        <translation>Neue Aufgabe</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
</context>
<context>
    <name>CompleteDialog</name>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Time worked</source>
        <translation>Arbeitszeit</translation>
    </message>
    <message>
        <source>Today from when to when, e.g. 9:00 to 10:30. The task is done at the end.</source>
        <translation>Heute von wann bis wann, z. B. 9:00 bis 10:30. Die Aufgabe ist am Ende erledigt.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>This time does not exist today or has not been reached yet.</source>
        <translation>Diese Zeit gibt es heute nicht oder sie ist noch nicht erreicht.</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>Update failed</source>
        <translation>Update fehlgeschlagen</translation>
    </message>
    <message>
        <source>Update available</source>
        <translation>Update verfügbar</translation>
    </message>
    <message>
        <source>Brindlow %1 is available, you have %2. Brindlow opens again once it is installed.</source>
        <translation>Brindlow %1 ist verfügbar, du hast %2. Brindlow öffnet sich wieder, sobald es installiert ist.</translation>
    </message>
    <message>
        <source>Downloading Brindlow %1…</source>
        <translation>Lade Brindlow %1 herunter …</translation>
    </message>
    <message>
        <source>Installing Brindlow %1…</source>
        <translation>Installiere Brindlow %1 …</translation>
    </message>
    <message>
        <source>Brindlow %1 could not be installed and is offered again later.</source>
        <translation>Brindlow %1 konnte nicht installiert werden und wird später erneut angeboten.</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
</context>
<context>
    <name>FocusEmpty</name>
    <message>
        <source>Nothing left for today</source>
        <translation>Für heute ist nichts mehr übrig</translation>
    </message>
    <message>
        <source>New task</source>
        <translation>Neue Aufgabe</translation>
    </message>
</context>
<context>
    <name>FocusActions</name>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
</context>
</TS>
