<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>PlanView</name>
    <message>
        <source>Plan</source>
        <translation>Planen</translation>
    </message>
    <message>
        <source>Recurring tasks, added to the top of their day's list</source>
        <translation>Wiederkehrende Aufgaben, oben in die Liste ihres Tages eingefügt</translation>
    </message>
</context>
<context>
    <name>PlanRow</name>
    <message>
        <source>Monthly and Yearly</source>
        <translation>Monatlich und Jährlich</translation>
    </message>
    <message>
        <source>Nothing</source>
        <translation>Nichts</translation>
    </message>
</context>
<context>
    <name>RoutineChip</name>
    <message>
        <source>%1, %2, next: %3</source>
        <translation>%1, %2, als Nächstes: %3</translation>
    </message>
</context>
<context>
    <name>PlanActionBar</name>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
</TS>
