import QtQuick
import QtTest
import Brindlow

// The caret of every one-line field blinks as the toolkit's own does: seen in what is drawn, it comes and goes.
TestCase {
    id: test

    name: "Caret"
    when: windowShown
    visible: true
    width: 400
    height: 100

    Component {
        id: goal_field

        GoalField {
            width: 300
            placeholder: "e.g. Marathon"
        }
    }

    Component {
        id: account_field

        InputField {
            width: 300
            placeholder: "Email"
        }
    }

    Component {
        id: password_field

        InputField {
            width: 300
            placeholder: "Password"
            password: true
        }
    }

    // The task editor's title field, whose caret blinked already.
    Component {
        id: title_field

        Rectangle {
            width: 300
            height: 44
            color: Theme.surface

            StoredInput {
                id: input

                x: 14
                width: 272
                height: 44
                color: Theme.text
                font.pixelSize: 15
                verticalAlignment: TextInput.AlignVCenter
                onEdited: stored => input.stored = stored
            }
        }
    }

    Component {
        id: quick_add

        QuickAdd {
            width: 600
            height: 60
        }
    }

    // The text input inside a field.
    function input_of(field: var): var {
        for (let i = 0; i < field.children.length; ++i)
            if (field.children[i].cursorRectangle !== undefined)
                return field.children[i];
        return null;
    }

    // Whether the caret's column shows the caret: a pixel in the input's text colour, which neither the field's
    // background nor its grey placeholder has. The field lies at the window's origin: grabImage places an item by
    // its place in its parent.
    function caret_drawn(field: var, input: var): bool {
        const image = grabImage(field);
        const caret = input.mapToItem(field, input.cursorRectangle);
        const colour = input.color;
        for (let x = Math.floor(caret.x); x <= Math.ceil(caret.x + caret.width); ++x) {
            for (let y = Math.ceil(caret.y); y < Math.floor(caret.y + caret.height); ++y) {
                const pixel = image.pixel(x, y);
                if (Math.abs(pixel.r - colour.r) + Math.abs(pixel.g - colour.g) + Math.abs(pixel.b - colour.b) < 0.1)
                    return true;
            }
        }
        return false;
    }

    function test_caret_blinks_data() {
        return [
            { tag: "goal editor", component: goal_field },
            { tag: "account page", component: account_field },
            { tag: "account page, password", component: password_field },
            { tag: "task editor title", component: title_field }
        ];
    }

    // An empty field shows its caret too, over where its placeholder begins.
    function test_empty_field_caret_blinks_data() {
        return [
            { tag: "quick add title", component: quick_add, input: "title" },
            { tag: "goal editor", component: goal_field },
            { tag: "account page", component: account_field }
        ];
    }

    function test_empty_field_caret_blinks(data) {
        const field = createTemporaryObject(data.component, test);
        verify(field);
        const input = data.input ? findChild(field, data.input) : test.input_of(field);
        verify(input);
        input.forceActiveFocus();
        compare(input.text, "");
        tryVerify(() => test.caret_drawn(field, input), 3000, "the caret shows");
        tryVerify(() => !test.caret_drawn(field, input), 3000, "the caret goes");
        tryVerify(() => test.caret_drawn(field, input), 3000, "the caret comes back");
    }

    function test_caret_blinks(data) {
        const field = createTemporaryObject(data.component, test);
        verify(field);
        const input = test.input_of(field);
        verify(input);
        input.forceActiveFocus();
        // A blank at the end keeps the caret's column clear of the letters.
        for (const key of [Qt.Key_R, Qt.Key_U, Qt.Key_N, Qt.Key_Space])
            keyClick(key);
        compare(input.cursorPosition, 4);
        tryVerify(() => test.caret_drawn(field, input), 3000, "the caret shows");
        tryVerify(() => !test.caret_drawn(field, input), 3000, "the caret goes");
        tryVerify(() => test.caret_drawn(field, input), 3000, "the caret comes back");
    }
}
