// An exported empty sprite for the "geo" and "frame" clips of test shapes.
class SubSprite {
}
