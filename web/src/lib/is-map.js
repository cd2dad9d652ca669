// Whether an answer is a plain map (an object that is not a list): the only shape that the page
// takes for a keyed answer of the native side or of local storage.
export const isMap = (value) => value != null && typeof value === 'object' && !Array.isArray(value);
