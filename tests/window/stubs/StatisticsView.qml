import QtQuick
import Brindlow

// Stand-in Statistics page.
FocusScope {}
