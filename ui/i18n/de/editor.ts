<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>TaskEditor</name>
    <message>
        <source>New recurring task</source>
        <translation>Neue wiederkehrende Aufgabe</translation>
    </message>
    <message>
        <source>New task</source>
        <translation>Neue Aufgabe</translation>
    </message>
    <message>
        <source>Recurring task</source>
        <translation>Wiederkehrende Aufgabe</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>EditorForm</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Goal</source>
        <translation>Ziel</translation>
    </message>
    <message>
        <source>Recurring</source>
        <translation>Wiederkehrend</translation>
    </message>
    <message>
        <source>Daily, weekly, every two weeks, monthly or yearly</source>
        <translation>Täglich, wöchentlich, alle zwei Wochen, monatlich oder jährlich</translation>
    </message>
</context>
<context>
    <name>DescriptionField</name>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>What the task involves or what to keep in mind</source>
        <translation>Worum es bei der Aufgabe geht oder woran du denken willst</translation>
    </message>
</context>
<context>
    <name>Day</name>
    <message>
        <source>Day: %1</source>
        <translation>Tag: %1</translation>
    </message>
    <message>
        <source>Due: %1</source>
        <translation>Fällig: %1</translation>
    </message>
    <message>
        <source>Due day</source>
        <translation>Fälligkeit</translation>
    </message>
</context>
<context>
    <name>DueBlock</name>
    <message>
        <source>From its due day, the task moves up right below the recurring tasks</source>
        <translation>Ab ihrem Fälligkeitstag rückt die Aufgabe direkt unter die wiederkehrenden Aufgaben</translation>
    </message>
    <message>
        <source>A day early</source>
        <translation>Einen Tag früher</translation>
    </message>
    <message>
        <source>Moves up the day before</source>
        <translation>Rückt schon am Vortag nach oben</translation>
    </message>
    <message>
        <source>Remove due day</source>
        <translation>Fälligkeit entfernen</translation>
    </message>
</context>
<context>
    <name>RepeatDay</name>
    <message>
        <source>Day</source>
        <translation>Tag</translation>
    </message>
</context>
<context>
    <name>RoutineSection</name>
    <message>
        <source>Weekly</source>
        <translation>Wöchentlich</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>Every two weeks</source>
        <translation>Alle zwei Wochen</translation>
    </message>
    <message>
        <source>Monthly</source>
        <translation>Monatlich</translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>Jährlich</translation>
    </message>
    <message>
        <source>Repeats</source>
        <translation>Wiederholung</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Choose at least one day to save the routine.</source>
        <translation>Wähle mindestens einen Tag, um die Aufgabe zu speichern.</translation>
    </message>
    <message>
        <source>Starts</source>
        <translation>Beginnt</translation>
    </message>
    <message>
        <source>This week</source>
        <translation>Diese Woche</translation>
    </message>
    <message>
        <source>Next week</source>
        <translation>Nächste Woche</translation>
    </message>
    <message>
        <source>Variants</source>
        <translation>Varianten</translation>
    </message>
    <message>
        <source>Used in turn, one each time, e.g. LT2 and VO2max. Without variants, the task stays the same.</source>
        <translation>Abwechselnd verwendet, jedes Mal die nächste, z. B. LT2 und VO2max. Ohne Varianten bleibt die Aufgabe gleich.</translation>
    </message>
    <message>
        <source>Add variant</source>
        <translation>Variante hinzufügen</translation>
    </message>
</context>
<context>
    <name>VariantRow</name>
    <message>
        <source>Variant</source>
        <translation>Variante</translation>
    </message>
</context>
</TS>
