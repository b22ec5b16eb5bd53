// The engine's globals: event and property constants and the functions the
// arrangement scripts call.
_global.EVENT_MPRESSED = Listener.PRESSED;
_global.EVENT_MENTERED = Listener.ENTERED;
_global.EVENT_MEXITED = Listener.EXITED;
_global.EVENT_MRELEASED = Listener.RELEASED;
_global.EVENT_MDRAGGED = Listener.DRAGGED;
_global.EVENT_MCLICKED = Listener.CLICKED;
_global.EVENT_MMOVED = Listener.MOVED;
_global.EVENT_ONENTER = Listener.ONENTER;
_global.EVENT_LINKED = Listener.LINKED;

_global.PROPERTY_X = "x";
_global.PROPERTY_Y = "y";
_global.PROPERTY_ALPHA = "alpha";
_global.PROPERTY_WIDTH = "width";
_global.PROPERTY_HEIGHT = "height";
_global.PROPERTY_RED = "red";
_global.PROPERTY_GREEN = "green";
_global.PROPERTY_BLUE = "blue";
_global.PROPERTY_BACKGROUND_RED = "background_red";
_global.PROPERTY_BACKGROUND_GREEN = "background_green";
_global.PROPERTY_BACKGROUND_BLUE = "background_blue";
_global.PROPERTY_ROTATION = "rotation";

_global.orderX = function(a, b) { return ArrangeTask.order(a, b, true); };
_global.orderY = function(a, b) { return ArrangeTask.order(a, b, false); };
_global.mixIt = function(direction, pieces) { ArrangeTask.mix(direction, pieces); };
_global.showOrHide = function(reference, checked, trueMarks, falseMarks) {
  ArrangeTask.showOrHide(reference, checked, trueMarks, falseMarks);
};
